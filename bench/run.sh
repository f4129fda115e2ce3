#!/usr/bin/env bash
# Runs every benchmark and writes docs/PERFORMANCE.md (also printed).
# Usage: bench/run.sh [--short]   (--short: a quick pass that only proves they run)
set -euo pipefail
cd "$(dirname "$0")/.."
short=0
[ "${1:-}" = "--short" ] && short=1
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default >/dev/null

runs=15
mintime=0.5
if ((short)); then runs=2; mintime=0.01; fi
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"

startup_offscreen=$(build/bench/bench_runner --runs "$runs" build/bench/bench_floor build/bench_startup 2>/dev/null)

display=:$((150 + RANDOM % 100))
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
startup_xvfb=$(DISPLAY=$display QT_QPA_PLATFORM=xcb build/bench/bench_runner --runs "$runs" \
    build/bench/bench_floor build/bench_startup 2>/dev/null)
kill $xvfb 2>/dev/null || true

micro=$(build/bench/bench_sale --benchmark_min_time="$mintime" 2>/dev/null | grep '^BM_')

table_startup() {
    awk -F'\t' '{ sub(/^start /, "", $2); sub(/^peak /, "", $3); printf "| %s | %s | %s |\n", $1, $2, $3 }'
}
table_micro() {
    awk '{ extra = ""; for (i = 7; i <= NF; i++) extra = extra " " $i;
           printf "| %s | %s %s | %s %s |%s |\n", $1, $2, $3, $4, $5, extra }'
}

{
    echo "# Performance"
    echo
    echo "Made by \`bash bench/run.sh\` on $(date -u +%Y-%m-%d), $(nproc) cores,"
    echo "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(free -g | awk '/Mem:/ {print $2}') GiB,"
    echo "Qt $(dpkg-query -W -f='${Version}' libqt6core6 2>/dev/null), RelWithDebInfo build."
    echo
    echo "## Start-up"
    echo
    echo "Whole process, from start to the first painted frame of a maximized window,"
    echo "median of $runs runs; the floor is a bare Qt Widgets window. Ratios are against"
    echo "the floor of the same run. The sales screen's start includes the grid reset and"
    echo "all eighteen pictures."
    echo
    echo "Under Xvfb (1920x1080):"
    echo
    echo "| program | start (ratio) | peak memory (ratio) |"
    echo "|---|---|---|"
    echo "$startup_xvfb" | table_startup
    echo
    echo "Offscreen platform:"
    echo
    echo "| program | start (ratio) | peak memory (ratio) |"
    echo "|---|---|---|"
    echo "$startup_offscreen" | table_startup
    echo
    echo "## Sale, scan and receipt"
    echo
    echo "Google Benchmark, offscreen window of 1366x740. \`/N\`: lines already in the sale."
    echo "BM_Scan is 13 digits and Enter as key events into the barcode field, with the"
    echo "repaint that follows; BM_ScanHandled leaves the repaint out."
    echo
    echo "| benchmark | wall | CPU | counters |"
    echo "|---|---|---|---|"
    echo "$micro" | table_micro
} >docs/PERFORMANCE.md.new
mv docs/PERFORMANCE.md.new docs/PERFORMANCE.md
cat docs/PERFORMANCE.md
