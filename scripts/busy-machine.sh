#!/usr/bin/env bash
# Runs a command on a machine as busy as a counter's or a CI machine's can
# be: other X servers, each with a window manager and a client that opens a
# connection to it every 20 ms, a compositor with a client that draws all the
# time, and a build of this project, two jobs a core, over and over. The command's exit code is this script's.
#   bash scripts/busy-machine.sh bash scripts/test.sh
#   bash scripts/busy-machine.sh --starts 20    # the program opened 20 times on a polled display
# BUSY_SERVERS (2) sets how many X servers.
set -euo pipefail
export PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin"
cd "$(dirname "$0")/.."
repo=$PWD
source scripts/window.sh
work=$(mktemp -d)
groups=()
cleanup() {
    for g in "${groups[@]}"; do kill -- "-$g" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A job of its own process group, so that it goes whole.
background() {
    setsid "$@" &
    groups+=($!)
}

# Starts an X server with a polling client, and a window manager unless told
# "bare"; its name in $display. On a bare one the poller is often the last
# client to leave, and the server resets itself every time it does.
polled_display() {
    local n=$1 bare=${2:-}
    background Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$work/display$n" 2>/dev/null
    until [ -s "$work/display$n" ]; do sleep 0.1; done
    display=":$(head -1 "$work/display$n")"
    [ -n "$bare" ] || DISPLAY=$display background openbox --sm-disable >/dev/null 2>&1
    DISPLAY=$display background bash -c \
        'while :; do xdotool getmouselocation >/dev/null 2>&1; sleep 0.02; done'
}

for n in $(seq "${BUSY_SERVERS:-2}"); do
    polled_display "$n"
    echo "busy machine: X server $display polled every 20 ms"
done
# A compositor on the last of them, with a client that draws all the time.
mkdir -m 700 "$work/runtime"
DISPLAY=$display XDG_RUNTIME_DIR=$work/runtime background weston --backend=x11-backend.so \
    --use-pixman --no-config --idle-time=0 --socket=busy-wayland --width=800 --height=600 \
    >/dev/null 2>&1
for _ in $(seq 100); do [ -S "$work/runtime/busy-wayland" ] && break; sleep 0.1; done
XDG_RUNTIME_DIR=$work/runtime WAYLAND_DISPLAY=busy-wayland background weston-simple-damage \
    >/dev/null 2>&1
echo "busy machine: weston on $display, a client drawing all the time"
background bash -c "while :; do
    cmake -S '$repo' -B '$work/build' -G Ninja -DTALVIREK_TESTS=OFF -DTALVIREK_BENCH=OFF >/dev/null &&
        cmake --build '$work/build' -j$((2 * $(nproc))) >/dev/null
    rm -rf '$work/build'
done"
echo "busy machine: a build of $((2 * $(nproc))) jobs on $(nproc) cores, over and over"

if [ "${1:-}" = "--starts" ]; then
    # The program opened N times on a display polled every 20 ms, with no
    # other client: it resets under the program's feet.
    polled_display starts bare
    opened=0
    for i in $(seq "${2:-20}"); do
        DISPLAY=$display build/talvirek 2>"$work/start$i.err" &
        app=$!
        if DISPLAY=$display wait_for_window 60; then
            opened=$((opened + 1))
        else
            echo "start $i: no window: $(cat "$work/start$i.err")"
        fi
        kill "$app" 2>/dev/null || true
        wait "$app" 2>/dev/null || true
    done
    echo "busy machine: the window opened $opened times in ${2:-20}"
    [ "$opened" -eq "${2:-20}" ]
else
    "$@"
fi
