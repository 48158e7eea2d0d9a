#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer + ASan + UBSan) in build-fuzz/ and runs each one
# for a bounded time, starting from the committed seeds under fuzz/corpus/<target>/.
#
#   fuzz/run.sh [seconds per target] [target...]      default: 60 seconds, every target
#   METEOGRAM_FUZZ_RUNS=1000000 fuzz/run.sh 1800        stop each target after that many runs
#
# New inputs go to build-fuzz/corpus/<target>/ (the committed seeds are only read); a crash is
# written to build-fuzz/artifacts/<target>/ and makes the script fail. Each run ends with libFuzzer's
# final statistics, whose stat::number_of_executed_units is the execution count.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${METEOGRAM_FUZZ_DIR:-$root/build-fuzz}
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(meteoquery parser catalogue config preferences modelanswer)

# The "fuzz" preset of fuzz/CMakePresets.json; METEOGRAM_FUZZ_DIR moves its build directory.
cmake -S "$here" --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target "${targets[@]/#/fuzz_}"

# allocator_may_return_null: a size read from damaged data (a stored @Variant declaring a
# 65 GB array) fails its allocation as it does in the app, where Qt reports the data as corrupt,
# instead of ASan ending the run.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
status=0
for t in "${targets[@]}"; do
    mkdir -p "$build/corpus/$t" "$build/artifacts/$t"
    echo "== fuzz_$t: ${seconds}s"
    extra=()
    # QSettings keeps a process-wide cache of the files it has parsed, so every input of the
    # preference target looks like a leak to libFuzzer's per-input check, which then stops the
    # world for LeakSanitizer on every run (80 runs/s). Memory errors are still caught by ASan.
    [ "$t" = preferences ] && extra=(-detect_leaks=0)
    # -close_fd_mask=3: the handlers' log lines are dropped; libFuzzer and the sanitizers keep
    # reporting on a copy of standard error.
    if ! "$build/bin/fuzz_$t" -max_total_time="$seconds" -runs="${METEOGRAM_FUZZ_RUNS:--1}" -print_final_stats=1 -close_fd_mask=3 \
            -max_len=4096 -timeout=10 -rss_limit_mb=4096 "${extra[@]}" \
            -artifact_prefix="$build/artifacts/$t/" "$build/corpus/$t" "$here/corpus/$t" \
            2>"$build/fuzz_$t.log"; then
        status=1
        echo "fuzz_$t FAILED; see $build/fuzz_$t.log and $build/artifacts/$t/"
    fi
    grep -E '^(Done [0-9]+ runs|stat::number_of_executed_units|stat::peak_rss_mb|==[0-9]+==ERROR|SUMMARY)' \
        "$build/fuzz_$t.log" || true
done
exit $status
