#!/usr/bin/env bash
# The long checks, after scripts/test.sh: the whole suite under four locales,
# a million random events and slow schedulers, the whole suite under address
# and undefined-behaviour sanitizers, the print test under the thread
# sanitizer, each fuzz target for FUZZ_SECONDS (60) seconds, and the Debian
# package installed, started and removed. Needs root.
set -euo pipefail
export PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin"
# Tools run under a UTF-8 locale whatever the caller's: file names carry Turkish letters.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
cd "$(dirname "$0")/.."
bash scripts/setup.sh hardening
preset=default
[ "${CI:-}" = "true" ] && preset=ci
fuzz_seconds=${FUZZ_SECONDS:-60}

# Runs one ctest stage; when it fails, says in one line which tests failed and
# under what, read from ctest's own list of the last failures.
stage() {
    local build=$1 under=$2
    shift 2
    rm -f "$build/Testing/Temporary/LastTestsFailed.log"
    ctest "$@" && return 0
    local failed
    failed=$(cut -d: -f2- "$build/Testing/Temporary/LastTestsFailed.log" 2>/dev/null | paste -sd' ')
    echo "hardening: failed under $under: ${failed:-(no test named; see above)}"
    exit 1
}

echo "== build"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"

for locale in C en_US.UTF-8 de_DE.UTF-8 tr_TR.UTF-8; do
    echo "== whole suite under $locale"
    LANG=$locale LC_ALL=$locale stage build "the locale $locale" --preset "$preset" -E '^bench_'
done

echo "== a million random events, schedulers at the pace of seconds"
stage build "the long runs" --preset long

echo "== sanitizers"
cmake --preset asan >/dev/null
cmake --build --preset asan
stage build-asan "the sanitizers" --preset asan -E '^bench_'
# A leak check that passes or fails by the memory layout would hide behind one
# environment: the window tests again, with homes of several lengths in a bare one.
for home in /tmp/a /roo /tmp/ab /root /nonexistent /tmp/abcdefghij; do
    echo "== sanitizers, window tests with HOME=$home"
    env -i PATH="$PATH" LANG=C.UTF-8 LC_ALL=C.UTF-8 HOME="$home" \
        bash -c "$(declare -f stage); stage build-asan 'the sanitizers with HOME=$home' \
            --preset asan -L widget -LE x11 -E '^(tst_printcups|tst_randominput@long)'"
done

echo "== thread sanitizer: the print test"
cmake --preset tsan >/dev/null
cmake --build --preset tsan
stage build-tsan "the thread sanitizer" --preset tsan

echo "== fuzzing, ${fuzz_seconds} s a target"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in tutarsayi tutarmetin keyfilter; do
    cp -r "fuzz/corpus/$target" "$work/$target"
    (cd "$work" && "$OLDPWD/build-fuzz/fuzz/fuzz_$target" -max_total_time="$fuzz_seconds" \
        -print_final_stats=1 "$work/$target" 2>"$work/$target.log") || {
        tail -40 "$work/$target.log"
        echo "fuzz_$target failed"
        exit 1
    }
    grep -E 'stat::number_of_executed_units|Done' "$work/$target.log" | sed "s/^/fuzz_$target: /"
done
echo "== the Debian package, installed and removed"
bash scripts/package-test.sh

echo "hardening: all checks passed"
