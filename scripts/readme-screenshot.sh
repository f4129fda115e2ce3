#!/usr/bin/env bash
# Remakes docs/ekran.png, the README's screenshot: a scan and three quick keys
# on a 1366x768 screen.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C.UTF-8 LANG=C.UTF-8
cmake --build --preset default >/dev/null
bash scripts/screenshot.sh docs/ekran.png 1366x768 '
    xdotool type --delay 20 8690504123456; xdotool key Return
    xdotool mousemove 1095 56 click 1; sleep 0.2
    xdotool mousemove 1270 427 click 1; sleep 0.2
    xdotool mousemove 920 520 click 1; sleep 0.2'
