#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Under CI (CI=true) warnings are errors.
set -euo pipefail
export PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin"
# Tools run under a UTF-8 locale whatever the caller's: file names carry Turkish letters.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# The fonts are cached once, here: otherwise the first program to look for them
# builds the cache (a fresh system's first window manager, while a test waits).
fc-cache >/dev/null 2>&1 || true
preset=default
[ "${CI:-}" = "true" ] && preset=ci
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
# Every process the suite starts must end with it: those running before are
# noted, and whatever of the suite's kinds is new afterwards is a fault.
before=$(mktemp)
trap 'rm -f "$before"' EXIT
ps -eo pid= | tr -d ' ' | sort >"$before"
status=0
ctest --preset "$preset" "$@" || status=$?
suite='Xvfb|Xephyr|Xwayland|openbox|weston|cage|mutter|dbus-daemon|dbus-run-sessio|cupsd|orca|at-spi|counter_probe|screen_probe|talvirek|tst_'
left=""
for _ in $(seq 20); do # what is going away is given a few seconds
    left=$(comm -13 "$before" <(ps -eo pid= | tr -d ' ' | sort) |
        xargs -r ps -o pid=,user=,comm= -p 2>/dev/null | grep -E "$suite" || true)
    [ -z "$left" ] && break
    sleep 0.5
done
if [ -n "$left" ]; then
    echo "test: processes the suite started are still running:"
    echo "$left"
    status=1
fi
exit "$status"
