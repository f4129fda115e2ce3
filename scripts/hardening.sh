#!/usr/bin/env bash
# The long checks, after scripts/test.sh: the tests that read the locale
# under four locales, a million random events and slow schedulers, the whole
# suite under address and undefined-behaviour sanitizers (the window tests
# again under homes of six lengths), the print test under the thread
# sanitizer, each fuzz target for FUZZ_SECONDS (60) seconds of a core, and
# the Debian package installed, started and removed. Needs root. Each stage
# says its time.
set -euo pipefail
export PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin"
# Tools run under a UTF-8 locale whatever the caller's: file names carry Turkish letters.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
cd "$(dirname "$0")/.."
source scripts/stage.sh
bash scripts/setup.sh hardening
preset=default
[ "${CI:-}" = "true" ] && preset=ci
fuzz_seconds=${FUZZ_SECONDS:-60}

# Runs ctest; when it fails, says in one line which tests failed and under
# what, read from ctest's own list of the last failures.
checked() {
    local build=$1 under=$2
    shift 2
    rm -f "$build/Testing/Temporary/LastTestsFailed.log"
    ctest "$@" && return 0
    local failed
    failed=$(cut -d: -f2- "$build/Testing/Temporary/LastTestsFailed.log" 2>/dev/null | paste -sd' ')
    echo "hardening: failed under $under: ${failed:-(no test named; see above)}"
    return 1
}

build() {
    cmake --preset "$1" >/dev/null && cmake --build --preset "$1"
}

# A leak check that passes or fails by the memory layout would hide behind one
# environment: the window tests again, with homes of several lengths in a bare one.
sanitizer_homes() {
    for home in /tmp/a /roo /tmp/ab /root /nonexistent /tmp/abcdefghij; do
        echo "-- HOME=$home"
        # Not through the preset: its label filter would take the place of these.
        env -i PATH="$PATH" LANG=C.UTF-8 LC_ALL=C.UTF-8 HOME="$home" \
            ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
            UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
            bash -c "$(declare -f checked); checked build-asan 'the sanitizers with HOME=$home' \
                --test-dir build-asan -j2 --output-on-failure --no-tests=error \
                -L widget -LE '^(x11|long|locales)$' -E '^(tst_receiptprint|tst_printfaults|tst_printscheduler)$'" ||
            return 1
    done
}

# The targets side by side, as many seconds each as give every one
# FUZZ_SECONDS of a core on this machine.
fuzz() {
    local targets=(tutarsayi tutarmetin keyfilter) pids=() failed=0
    local wall=$(((fuzz_seconds * ${#targets[@]} + $(nproc) - 1) / $(nproc)))
    ((wall >= fuzz_seconds)) || wall=$fuzz_seconds
    for target in "${targets[@]}"; do
        cp -r "fuzz/corpus/$target" "$work/$target"
        (cd "$work" && exec "$OLDPWD/build-fuzz/fuzz/fuzz_$target" -max_total_time="$wall" \
            -print_final_stats=1 "$work/$target" 2>"$work/$target.log") &
        pids+=($!)
    done
    for i in "${!targets[@]}"; do
        local target=${targets[$i]}
        if ! wait "${pids[$i]}"; then
            tail -40 "$work/$target.log"
            echo "fuzz_$target failed"
            failed=1
        fi
        grep -E 'stat::number_of_executed_units|Done' "$work/$target.log" | sed "s/^/fuzz_$target: /"
    done
    return "$failed"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# background_of JOB COMMAND...: starts the function JOB in the background, runs
# the command; wait_for JOB: waits for it and shows what it printed (JOB
# writes to $work/JOB.log).
background_of() {
    local job=$1
    shift
    "$job" &
    echo $! >"$work/$job.pid"
    "$@"
}
wait_for() {
    local rc=0
    wait "$(cat "$work/$1.pid")" || rc=$?
    cat "$work/$1.log" 2>/dev/null || true
    return "$rc"
}

stage "build" build "$preset"
stage "tests that read the locale, under C, en_US, de_DE and tr_TR" \
    checked build "the four locales" --preset locales -j3
# The long runs mostly wait (the slow schedulers) once their shards are done:
# the sanitizer and fuzzing builds go on beside them.
long_runs() {
    checked build "the long runs" --preset long -j3 >"$work/long_runs.log" 2>&1
}
sanitizer_builds() {
    build asan && build tsan && build fuzz
}
stage "sanitizer and fuzzing builds, beside the long runs" background_of long_runs sanitizer_builds
stage "a million random events, schedulers at the pace of seconds" wait_for long_runs
stage "sanitizers: the suite" checked build-asan "the sanitizers" --preset asan
stage "sanitizers: the window tests under six homes" sanitizer_homes
stage "thread sanitizer: the print tests" checked build-tsan "the thread sanitizer" --preset tsan
stage "fuzzing, ${fuzz_seconds} s of a core a target" fuzz
stage "the Debian package, installed and removed" bash scripts/package-test.sh

echo "hardening: all checks passed"
