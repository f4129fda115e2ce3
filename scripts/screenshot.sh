#!/usr/bin/env bash
# Takes a screenshot of the sales screen under a virtual X display.
# Usage: scripts/screenshot.sh OUT.png [WIDTHxHEIGHT] [ACTIONS]
#   ACTIONS is a shell snippet run against the window once it is up (xdotool
#   commands, for instance), e.g. 'xdotool type 8690001; xdotool key Return'.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C.UTF-8 LANG=C.UTF-8
out=${1:?output file}
size=${2:-1366x768}
actions=${3:-}
bash scripts/setup.sh screenshot
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp &
xvfb=$!
trap 'kill $app $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
build/talvirek &
app=$!
source scripts/window.sh
wait_for_window 30 --onlyvisible || {
    echo "screenshot: the window did not appear" >&2
    exit 1
}
sleep 2
[ -n "$actions" ] && eval "$actions" && sleep 0.5
import -window root "$out"
echo "screenshot: $out ($size)"
