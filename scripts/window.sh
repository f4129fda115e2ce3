# Sourced by the scripts that start the program: `wait_for_window SECONDS
# [OPTIONS]` waits until the sales window is on $DISPLAY (OPTIONS go to
# xdotool search, such as --onlyvisible). xdotool's own --sync gives up with
# an X error when a window it looks at goes away meanwhile, as windows do on a
# busy display, so each look is a fresh one.
wait_for_window() {
    local end=$((SECONDS + $1))
    shift
    while ((SECONDS < end)); do
        xdotool search "$@" --name '^TALVIREK TEST PROGRAMI$' >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}
