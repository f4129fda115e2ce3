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

rounds=3 pairs=7 scans=60 mintime=0.5 sales=300 enters=30 idle=10 prints=10
if ((short)); then rounds=1 pairs=1 scans=3 mintime=0.01 sales=3 enters=3 idle=1 prints=1; fi
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"

display=:$((150 + RANDOM % 100))
Xvfb "$display" -screen 0 1366x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
export DISPLAY=$display XSERVER_PID=$xvfb QT_QPA_PLATFORM=xcb
x=build/bench/bench_xdriver
floors="build/bench/bench_floor build/bench/bench_textfloor build/bench/bench_tightfloor"
# What the screen draws at start, on this display: the tight anchors draw that.
texts=$(mktemp)
trap 'kill $xvfb 2>/dev/null || true; rm -f "$texts"' EXIT
build/bench_screen --texts >"$texts" 2>/dev/null
export TALVIREK_SCREEN_TEXTS=$texts

# Each figure is measured in $rounds rounds; a round measures the program and
# its anchors one after the other, so a ratio compares like with like.
startups="" scan_rows="" enter_rows=""
for round in $(seq "$rounds"); do
    startups+=$($x startup "$pairs" $floors build/talvirek 2>/dev/null)$'\n'
    enter_rows+="$round	$($x enter "$enters" ANCHOR build/bench/bench_fieldwindow 2>/dev/null | cut -f2,3)	$($x enter "$enters" "TALVIREK TEST PROGRAMI" build/talvirek 2>/dev/null | cut -f2,3)"$'\n'
    for gap in 5 0; do
        old=$($x scan "$scans" "$gap" ANCHOR build/bench/bench_lineedit 2>/dev/null)
        anchor=$($x scan "$scans" "$gap" ANCHOR build/bench/bench_fieldwindow 2>/dev/null)
        program=$($x scan "$scans" "$gap" "TALVIREK TEST PROGRAMI" build/talvirek 2>/dev/null)
        large=$($x scan "$scans" "$gap" "TALVIREK TEST PROGRAMI" build/bench_screen 100000 2>/dev/null)
        scan_rows+="$round	$gap	$(echo "$anchor" | cut -f3,4)	$(echo "$program" | cut -f3,4)	$(echo "$large" | cut -f3,4)	$(echo "$old" | cut -f3,4)"$'\n'
    done
done
idle_anchor=$($x idle "$idle" build/bench/bench_tightfloor --stay 2>/dev/null | cut -f2)
idle_program=$($x idle "$idle" build/talvirek 2>/dev/null | cut -f2)
kill $xvfb 2>/dev/null || true

# A day of sales, on a display and a scheduler of its own.
day=$(build/bench/bench_day "$sales" 2>/dev/null)
# Printing, beside what the scheduler itself knows.
printing=$(build/bench/bench_print "$prints" 2>/dev/null)

export QT_QPA_PLATFORM=offscreen
build/bench_screen --texts >"$texts" 2>/dev/null # the offscreen screen's size
memories=""
for round in $(seq "$rounds"); do
    memories+=$(build/bench/bench_runner --runs 5 $floors build/bench_startup 2>/dev/null)$'\n'
done
micro=$(build/bench/bench_sale --benchmark_min_time="$mintime" 2>/dev/null | grep '^BM_')
counter() { echo "$micro" | grep "^$1" | grep -o "$2=[0-9.k]*" | cut -d= -f2 | head -1; }
timing() { echo "$micro" | grep "^$1" | awk '{print $2 " " $3}' | head -1; }

# median (lowest-highest) of numbers, and the median alone
spread() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%.2f (%.2f-%.2f)", v[int((NR + 1) / 2)], v[1], v[NR] }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
verdict() { awk -v v="$1" -v limit="$2" 'BEGIN { if (v <= limit) print "met"; else printf "not met, by %.0f%%\n", (v / limit - 1) * 100 }'; }
column() { echo "$1" | grep -F "$2" | cut -f"$3"; }

start_floor=($(column "$startups" build/talvirek 5))
start_text=($(column "$startups" build/talvirek 6))
start_tight=($(column "$startups" build/talvirek 7))
text_ms=($(column "$startups" bench_textfloor 2))
program_ms=($(column "$startups" build/talvirek 2))
mem_ratio=() mem_old=()
while IFS=$'\t' read -r name _ peak _; do
    kib=$(echo "$peak" | awk '{print $2}')
    case $name in
    *bench_textfloor) text_kib=$kib ;;
    *bench_tightfloor) tight_kib=$kib ;;
    *bench_startup)
        mem_ratio+=("$(awk -v a="$kib" -v b="$tight_kib" 'BEGIN { printf "%.3f", a / b }')")
        mem_old+=("$(awk -v a="$kib" -v b="$text_kib" 'BEGIN { printf "%.3f", a / b }')") ;;
    esac
done <<<"$(echo "$memories" | grep .)"
scan_ratio() { # scan_ratio GAP FIELD: program (5) or large (7) against the anchor (3)
    echo "$scan_rows" | awk -F'\t' -v g="$1" -v f="$2" 'NF && $2 == g { printf "%.3f\n", $f / $3 }'
}
r5=($(scan_ratio 5 5)) l5=($(scan_ratio 5 7)) r0=($(scan_ratio 0 5)) l0=($(scan_ratio 0 7))
old_ratio() { # the same against the last round's anchor (9)
    echo "$scan_rows" | awk -F'\t' -v g="$1" -v f="$2" 'NF && $2 == g { printf "%.3f\n", $f / $9 }'
}
o5=($(old_ratio 5 5)) o0=($(old_ratio 0 5))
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
    echo "Ratios: median (lowest-highest) over $rounds rounds; in each round the program"
    echo "and its anchors are measured one after the other. The anchors are the least"
    echo "the work can cost (see below); the last round's anchors stand beside them"
    echo "for this round, so the change of anchors shows."
    echo
    echo "| goal | ratio | | against the last round's anchor |"
    echo "|---|---|---|---|"
    echo "| start-up to the settled first frame at most 1.2x the tight text floor | $(spread "${start_tight[@]}") | $(verdict "$(median "${start_tight[@]}")" 1.2) | $(spread "${start_text[@]}") (text floor, goal was 1.3x) |"
    echo "| (for the record) start-up against the bare floor | $(spread "${start_floor[@]}") | | |"
    echo "| peak memory at start at most 1.15x the tight text floor | $(spread "${mem_ratio[@]}") | $(verdict "$(median "${mem_ratio[@]}")" 1.15) | $(spread "${mem_old[@]}") (text floor, goal was 1.2x) |"
    echo "| a scan, keys 5 ms apart: CPU at most 0.5x the field in a maximized window | $(spread "${r5[@]}") | $(verdict "$(median "${r5[@]}")" 0.5) | $(spread "${o5[@]}") (a top-level QLineEdit) |"
    echo "| the same at 100,000 lines | $(spread "${l5[@]}") | $(verdict "$(median "${l5[@]}")" 0.5) | |"
    echo "| a scan in a burst: CPU at most 1.0x the field in a maximized window | $(spread "${r0[@]}") | $(verdict "$(median "${r0[@]}")" 1.0) | $(spread "${o0[@]}") (a top-level QLineEdit) |"
    echo "| the same at 100,000 lines | $(spread "${l0[@]}") | $(verdict "$(median "${l0[@]}")" 1.0) | |"
    echo "| at most 200 bytes a line on the real scan path, 100,000 lines | $bytes B | $(verdict "$bytes" 200) | |"
    echo "| a 10,000-line receipt composed and kept in Text33 under 10 ms | $buffer | $(verdict "$buffer_ms" 10) | |"
    echo
    echo "## Guards"
    echo
    echo "Already at the limit; kept so that they stay there."
    echo
    echo "| guard | program | anchor |"
    echo "|---|---|---|"
    echo "$enter_rows" | awk -F'\t' 'NF { printf "| Enter to the settled screen, round %s: median, p90 (ms) | %s, %s | %s, %s (the field in a window) |\n", $1, $4, $5, $2, $3 }'
    echo "| wake-ups a second while idle | $idle_program | $idle_anchor (the tight text floor) |"
    echo
    echo "## A day of sales"
    echo
    echo "\`bench_day $sales\`: the counter as the program runs it, on Xvfb with openbox, driven"
    echo "through the X server: $sales sales of 20 to 40 lines (three in four scanned, a"
    echo "picture key for the fourth), each printed to a raw receipt queue of a private"
    echo "CUPS scheduler and cleared with TEMİZLE (its question answered Evet). After"
    echo "the sales below, once the scheduler has no job left: the counter's resident"
    echo "memory, open descriptors and threads, and the CPU of a scan (20 scans typed"
    echo "5 ms a key, every thread of the process)."
    echo
    echo "| sale | resident KiB | descriptors | threads | ms a scan |"
    echo "|---|---|---|---|---|"
    echo "$day" | awk -F'\t' '/^sale/ { split($1, a, " "); split($2, b, " "); split($3, c, " "); split($4, d, " "); split($5, e, " "); printf "| %s | %s | %s | %s | %s |\n", a[2], b[2], c[2], d[2], e[2] }'
    echo
    echo "$day" | awk '/^receipts/ { printf "Receipts the scheduler received: %s.\n", $2 }'
    echo
    echo "## Printing, beside what the scheduler knows"
    echo
    echo "\`bench_print $prints\`: the program's printer and a private CUPS scheduler, with"
    echo "raw queues made as the README says (\`socket://\`, no driver). Each round presses"
    echo "YAZDIR once for a receipt printer that reads at once, and once for a printer"
    echo "switched off (nothing on its port), while the bench asks the scheduler every"
    echo "20 ms whether it reports that printer unreachable. Median (lowest-highest), ms."
    echo
    first=($(echo "$printing" | awk '/^first_byte/ { print $2 }'))
    told=($(echo "$printing" | awk '/^off_told/ { print $2 }'))
    knew=($(echo "$printing" | awk '/^off_told/ { print $4 }'))
    echo "| from YAZDIR | ms |"
    echo "|---|---|"
    echo "| to the first byte at the receipt printer | $(spread "${first[@]}") |"
    echo "| to the scheduler reporting a switched-off printer unreachable | $(spread "${knew[@]}") |"
    echo "| to the cashier told of it (\"FİŞ YAZDIRILAMADI\") | $(spread "${told[@]}") |"
    echo
    echo "The cashier is told once the scheduler has said so for 2 s in a row (a"
    echo "printer that is slow to answer is not cut before the queue's bound); its job"
    echo "is cancelled then, so nothing comes out when the printer is switched on."
    echo
    echo "## How it is measured"
    echo
    echo "- **The anchors.** Each is the least that the screen's work can cost:"
    echo "  - the tight text floor (\`bench_tightfloor\`) draws exactly the texts the"
    echo "    sales screen draws at start, each in its own font and size at its own"
    echo "    place, in a maximized window, and nothing else: \`bench_screen --texts\`"
    echo "    lists them from the real window on the same display (the headings, the"
    echo "    total, the grid's captions, the three buttons). Any window that shows"
    echo "    them pays fontconfig's set-up and matching and those glyphs;"
    echo "  - the scan anchor (\`bench_fieldwindow\`) is a plain QLineEdit at the"
    echo "    barcode field's place, of its size and font, inside a maximized window,"
    echo "    emptied on Enter: what a field must cost to take a scan's keys;"
    echo "  - the last round's anchors, for this round only: the text floor with the"
    echo "    whole sentence \"TOPLAM 0,00 BARKOD ÜRÜN ADI YAZDIR TEMİZLE KAPAT\" in"
    echo "    each of seven fonts (\`bench_textfloor\`), and a top-level 760x55"
    echo "    QLineEdit (\`bench_lineedit\`)."
    echo "- **Start-up**: \`bench_xdriver startup\` starts the bare floor (a maximized"
    echo "  QWidget that stays open), the two text floors and the unmodified program in"
    echo "  turn, $pairs times each a round, under Xvfb at 1366x768, and times each from"
    echo "  its start to its settled first frame: the last change of the screen, seen"
    echo "  through the X damage extension, before 400 ms without any. Median"
    echo "  (lowest-highest) of each round, in ms:"
    echo
    echo "$startups" | awk -F'\t' 'NF { printf "  - %s: %s (%s-%s)\n", $1, $2, $3, $4 }'
    echo
    echo "- **Memory at start**: peak resident memory of the whole process (offscreen,"
    echo "  median of 5 starts a round): the floors, and the sales screen started as"
    echo "  the program starts it, quitting at its first frame:"
    echo
    echo "$memories" | awk -F'\t' 'NF { sub(/^peak /, "", $3); printf "  - %s: %s\n", $1, $3 }'
    echo
    echo "- **Scans**: \`bench_xdriver scan\` starts the program, gives its window the"
    echo "  keyboard and types $scans codes of 13 digits and Return through XTEST, 5 ms"
    echo "  apart as a scanner types, or in a burst; CPU per scan of every thread of the"
    echo "  program, and of the X server, from \`/proc/PID/task/*/schedstat\`. The"
    echo "  100,000-line figure is the sales screen opened with such a sale"
    echo "  (\`bench_screen\`). Program ms and X server ms per scan:"
    echo
    echo "  | round | gap | anchor | X server | program, empty sale | X server | 100,000 lines | X server | last round's anchor | X server |"
    echo "  |---|---|---|---|---|---|---|---|---|---|"
    echo "$scan_rows" | awk -F'\t' 'NF { printf "  | %s | %s ms | %s | %s | %s | %s | %s | %s | %s | %s |\n", $1, $2, $3, $4, $5, $6, $7, $8, $9, $10 }'
    echo
    echo "- **Enter to the settled screen** (\`bench_xdriver enter\`): $enters codes typed"
    echo "  5 ms a key; from each Enter to the last change of the screen before 200 ms"
    echo "  without any. **Idle** (\`bench_xdriver idle\`): how many times a second the"
    echo "  process's threads are put on a CPU over $idle s, 3 s after the start."
    echo
    cat bench/notes.md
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
