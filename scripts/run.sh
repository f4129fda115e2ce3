#!/usr/bin/env bash
# Installs what is missing, builds the counter and starts it.
set -euo pipefail
export PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin"
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "talvirek: no display found; start it on a desktop, or under a virtual one: xvfb-run -a -s '-screen 0 1366x768x24' build/talvirek" >&2
    exit 2
fi
exec build/talvirek "$@"
