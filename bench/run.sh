#!/usr/bin/env bash
# Runs the benchmarks and writes docs/PERFORMANCE.md (also printed): start-up
# and scans measured from outside the program through a real X server (Xvfb at
# 1366x768), against anchors measured in the same run, and the in-process
# benchmarks of the sale, the receipt and memory.
# Usage: bench/run.sh [--short]   (--short: a quick pass that only proves they run)
set -euo pipefail
export PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin"
export LC_ALL=C.UTF-8 LANG=C.UTF-8
cd "$(dirname "$0")/.."
short=0
[ "${1:-}" = "--short" ] && short=1
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default >/dev/null

pairs=15 scans=100 mintime=0.5
if ((short)); then pairs=2 scans=3 mintime=0.01; fi
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"

display=:$((150 + RANDOM % 100))
Xvfb "$display" -screen 0 1366x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
export DISPLAY=$display XSERVER_PID=$xvfb QT_QPA_PLATFORM=xcb
x=build/bench/bench_xdriver

startup=$($x startup "$pairs" build/bench/bench_floor build/talvirek 2>/dev/null)
scan() { # scan GAP TITLE PROGRAM [ARGS]
    $x scan "$scans" "$@" 2>/dev/null
}
scan_rows=""
for gap in 5 0; do
    anchor=$(scan "$gap" ANCHOR build/bench/bench_lineedit)
    program=$(scan "$gap" "TALVIREK TEST PROGRAMI" build/talvirek)
    large=$(scan "$gap" "TALVIREK TEST PROGRAMI" build/bench_screen 100000)
    scan_rows+="$gap	$(echo "$anchor" | cut -f3,4)	$(echo "$program" | cut -f3,4)	$(echo "$large" | cut -f3,4)"$'\n'
done
kill $xvfb 2>/dev/null || true

export QT_QPA_PLATFORM=offscreen
memory=$(build/bench/bench_runner --runs 5 build/bench/bench_floor build/bench_startup 2>/dev/null)
micro=$(build/bench/bench_sale --benchmark_min_time="$mintime" 2>/dev/null | grep '^BM_')
counter() { echo "$micro" | grep "^$1" | grep -o "$2=[0-9.k]*" | cut -d= -f2 | head -1; }
timing() { echo "$micro" | grep "^$1" | awk '{print $2 " " $3}' | head -1; }

floor_ms=$(echo "$startup" | sed -n 1p | cut -f2)
start_row=$(echo "$startup" | sed -n 2p)
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v v="$1" -v limit="$2" 'BEGIN { print (v <= limit) ? "met" : "not met" }'; }
row5=$(echo "$scan_rows" | grep '^5	')
row0=$(echo "$scan_rows" | grep '^0	')
a5=$(echo "$row5" | cut -f2) p5=$(echo "$row5" | cut -f4) l5=$(echo "$row5" | cut -f6)
a0=$(echo "$row0" | cut -f2) p0=$(echo "$row0" | cut -f4) l0=$(echo "$row0" | cut -f6)
bytes=$(counter BM_BytesPerScannedLine bytes_per_line)
buffer=$(timing BM_ReceiptComposeAndPrint/10000)
buffer_ms=$(echo "$buffer" | awk '{ v = $1; if ($2 == "us") v /= 1000; print v }')

{
    echo "# Performance"
    echo
    echo "Made by \`bash bench/run.sh\` on $(date -u +%Y-%m-%d), $(nproc) cores,"
    echo "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(free -g | awk '/Mem:/ {print $2}') GiB,"
    echo "Qt $(dpkg-query -W -f='${Version}' libqt6core6 2>/dev/null), RelWithDebInfo build."
    echo
    echo "## Goals"
    echo
    echo "| goal | anchor | figure | ratio | |"
    echo "|---|---|---|---|---|"
    echo "| start-up to the settled first frame at most 1.8x the floor | floor $floor_ms ms | $(echo "$start_row" | cut -f2) ms | x$(echo "$start_row" | cut -f5) | $(verdict "$(echo "$start_row" | cut -f5)" 1.8) |"
    echo "| a scan, keys 5 ms apart: CPU at most 0.6x a bare QLineEdit | $a5 ms | $p5 ms | x$(ratio "$p5" "$a5") | $(verdict "$(ratio "$p5" "$a5")" 0.6) |"
    echo "| the same at 100,000 lines | $a5 ms | $l5 ms | x$(ratio "$l5" "$a5") | $(verdict "$(ratio "$l5" "$a5")" 0.6) |"
    echo "| a scan in a burst: CPU at most 1.2x a bare QLineEdit | $a0 ms | $p0 ms | x$(ratio "$p0" "$a0") | $(verdict "$(ratio "$p0" "$a0")" 1.2) |"
    echo "| the same at 100,000 lines | $a0 ms | $l0 ms | x$(ratio "$l0" "$a0") | $(verdict "$(ratio "$l0" "$a0")" 1.2) |"
    echo "| at most 200 bytes a line on the real scan path, 100,000 lines | | $bytes B | | $(verdict "$bytes" 200) |"
    echo "| a 10,000-line receipt composed and kept in Text33 under 10 ms | | $buffer | | $(verdict "$buffer_ms" 10) |"
    echo
    echo "## How it is measured"
    echo
    echo "- **Start-up**: \`bench_xdriver startup\` starts the floor (a bare maximized"
    echo "  QWidget that stays open) and the unmodified program in turn, $pairs times each,"
    echo "  under Xvfb at 1366x768, and times each from its start to its settled first"
    echo "  frame: the last change of the screen, seen through the X damage extension,"
    echo "  before 400 ms without any. Median (lowest-highest):"
    echo
    echo "$startup" | awk -F'\t' '{ printf "  - %s: %s ms (%s-%s)\n", $1, $2, $3, $4 }'
    echo
    echo "- **Scans**: \`bench_xdriver scan\` starts the program, gives its window the"
    echo "  keyboard and types $scans codes of 13 digits and Return through XTEST, 5 ms"
    echo "  apart as a scanner types, or in a burst; CPU per scan of every thread of the"
    echo "  program, and of the X server, from \`/proc/PID/task/*/schedstat\`. The anchor"
    echo "  is a bare QLineEdit of the barcode field's size and font (\`bench_lineedit\`);"
    echo "  the 100,000-line figure is the sales screen opened with such a sale"
    echo "  (\`bench_screen\`). Program ms and X server ms per scan:"
    echo
    echo "  | gap | anchor | X server | program, empty sale | X server | 100,000 lines | X server |"
    echo "  |---|---|---|---|---|---|---|"
    echo "$scan_rows" | awk -F'\t' 'NF { printf "  | %s ms | %s | %s | %s | %s | %s | %s |\n", $1, $2, $3, $4, $5, $6, $7 }'
    echo
    echo "- **Memory at start** (offscreen, whole process, median of 5):"
    echo
    echo "$memory" | awk -F'\t' '{ sub(/^peak /, "", $3); printf "  - %s: %s\n", $1, $3 }'
    echo
    echo "## In-process benchmarks"
    echo
    echo "Google Benchmark, offscreen window of 1366x740. \`/N\`: lines already in the sale."
    echo
    echo "| benchmark | wall | CPU | counters |"
    echo "|---|---|---|---|"
    echo "$micro" | awk '{ extra = ""; for (i = 7; i <= NF; i++) extra = extra " " $i;
           printf "| %s | %s %s | %s %s |%s |\n", $1, $2, $3, $4, $5, extra }'
} >docs/PERFORMANCE.md.new
if ((short)); then
    rm -f docs/PERFORMANCE.md.new
    echo "bench: all benchmarks ran"
else
    mv docs/PERFORMANCE.md.new docs/PERFORMANCE.md
    cat docs/PERFORMANCE.md
fi
