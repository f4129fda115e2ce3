#!/usr/bin/env bash
# Runs every benchmark and writes docs/PERFORMANCE.md (also printed).
# Usage: bench/run.sh [--short]   (--short: a quick pass that only proves they run)
set -euo pipefail
cd "$(dirname "$0")/.."
export PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin"
export LC_ALL=C.UTF-8 LANG=C.UTF-8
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
    echo
    echo "## Targets"
    echo
    echo "| target | figure above |"
    echo "|---|---|"
    echo "| start-up at most 2.5x the floor under Xvfb | bench_startup ratio, Xvfb table |"
    echo "| memory at start at most 1.5x the floor | peak memory ratio, Xvfb table |"
    echo "| a scan under 1 ms at 0 and 100,000 lines, within 1.5x | BM_ScanHandled/0 and /100000; BM_Scan adds the repaint |"
    echo "| a 10,000-line receipt composed in under 50 ms | BM_ReceiptCompose/10000 |"
    echo "| under 400 bytes per line | BM_BytesPerLine bytes_per_line |"
    echo
    echo "What was found and changed on the way, with callgrind: the pictures were"
    echo "decoded at full size (three quarters of start-up, 27 MB); they are now decoded"
    echo "at the size of a key on the screen. The total's 96-pixel glyphs are too large"
    echo "for Qt's glyph cache and were filled as paths on every repaint; the label now"
    echo "draws from a cache of one picture per character. Every digit of a scan went"
    echo "through the platform's key-binding look-up twice; plain digits now go straight"
    echo "into the field. Grid cells are drawn from cached laid-out text."
    echo
    echo "Not fully met: a scan *with* its repaint costs about 1 ms on this machine's"
    echo "software rasteriser. Most of what is left is Qt's own: the table view repaints"
    echo "its whole viewport when its row count changes (its item layout updates the whole"
    echo "viewport); repainting only the new rows was tried and dropped, as under X11 it"
    echo "left rows half drawn when lines came in faster than frames. Handling the scan"
    echo "itself (BM_ScanHandled) stays far below 1 ms at any sale size, and the repaint"
    echo "does not grow with the sale. A scanner sends a 13-digit code over about 130 ms."
} >docs/PERFORMANCE.md.new
mv docs/PERFORMANCE.md.new docs/PERFORMANCE.md
cat docs/PERFORMANCE.md
