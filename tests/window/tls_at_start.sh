#!/usr/bin/env bash
# Fails when the given program loads, after it has started, a library that has
# thread-local storage. Such a library's per-thread blocks are allocated on
# demand, and LeakSanitizer walks them with bounds that depend on the memory
# layout: a leak check that passes or crashes by the bytes of the environment.
# Libraries linked by the program itself get their storage at start.
set -uo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT
LD_DEBUG=files "$@" >"$log" 2>&1 || { tail -20 "$log"; echo "tls_at_start: the program failed"; exit 1; }
grep -q 'initialize program' "$log" || { echo "tls_at_start: no loader trace"; exit 1; }
late=()
while read -r name; do
    path=$name
    [ -e "$path" ] || path=$(/sbin/ldconfig -p | awk -v n="$(basename "$name")" '$1 == n { print $NF; exit }')
    if [ -z "$path" ] || ! readelf -lW "$path" >/dev/null 2>&1; then
        echo "tls_at_start: cannot read $name"
        exit 1
    fi
    readelf -lW "$path" | grep -q '^ *TLS ' && late+=("$name")
done < <(awk '/initialize program/ { started = 1 } started && /generating link map/' "$log" |
    grep -oE 'file=[^ ]+' | sed 's/^file=//' | sort -u)
if ((${#late[@]})); then
    echo "tls_at_start: loaded after start, with thread-local storage: ${late[*]}"
    exit 1
fi
echo "tls_at_start: every library with thread-local storage is loaded at start"
