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
    echo '## What was done, and what is not met'
    echo 
    echo 'Before this work (measured the same way, from outside through the X server):'
    echo 'a scan cost as much CPU as a bare QLineEdit (12.8 ms against 12.5 ms, keys'
    echo '5 ms apart; 3.2 ms against 1.35 ms in a burst), start-up took 2.2 to 2.4 times'
    echo 'the floor, a line cost 290 to 320 bytes on the scan path, and keeping a'
    echo '10,000-line receipt in Text33 took 39 ms.'
    echo 
    echo '- The barcode field draws itself opaque (nothing beneath it is painted first),'
    echo '  with its own flat border instead of a style sheet, at most once a frame while'
    echo '  keys stream in (a key waits at most 16 ms to show), and not at all for a key'
    echo '  release.'
    echo '- A sale line shares its name and amount texts with every other line of the'
    echo '  same product; rows live in a deque (no spare room for half the sale, no'
    echo '  copying as it grows); the fixed column 0 keeps no texts.'
    echo '- Text33 keeps the receipt text; a document is laid out only if it is shown.'
    echo '- The pictures are stored at 480x319 in 4:2:0 JPEG (sharp up to a key on a 4K'
    echo '  screen) instead of 750x498 in 4:4:4, and are decoded on threads of their own'
    echo '  while the window is built.'
    echo 
    echo 'Not met: **start-up**, about 2.2 times the floor. Without any pictures the'
    echo 'program takes 2.0 times the floor, so most of what is left is the window'
    echo 'itself: its seven fonts (fontconfig'\''s set-up and matching are about a third of'
    echo 'the start-up instructions under callgrind; the floor draws no text and pays'
    echo 'none of it), thirty controls and their first layout. Not tried: fewer font'
    echo 'families than the layout asks for.'
    echo 
    echo 'Borderline: **a scan with keys 5 ms apart**, 0.59 to 0.74 times the anchor over'
    echo 'several runs on this two-core machine (the goal is 0.6). What is left is'
    echo 'mostly the grid repainting its whole viewport once a scan when the new line'
    echo 'arrives (about 40% of the program'\''s instructions for a scan under callgrind):'
    echo 'Qt'\''s table view lays out and repaints everything when its row count changes.'
    echo 'Repainting only the changed rows was not tried again: once the sale is longer'
    echo 'than the view, every new line scrolls the view, which changes every row on'
    echo 'screen anyway.'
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
