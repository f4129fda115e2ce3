#!/usr/bin/env bash
# Installs what is missing, builds the counter program (and only what it needs
# to start) and starts it. Arguments go to the program.
set -euo pipefail
export PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin"
cd "$(dirname "$0")/.."
# The build runs under a UTF-8 locale; the program gets the caller's own.
(
    export LC_ALL=C.UTF-8 LANG=C.UTF-8
    bash scripts/setup.sh
    cmake --preset default >/dev/null
    cmake --build --preset default --target talvirek
)
exec build/talvirek "$@"
