#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs them.
#
#   scripts/fuzz.sh TARGET SECONDS   run one target for SECONDS of fuzzing
#   scripts/fuzz.sh all SECONDS      run every target in turn, SECONDS each
#   scripts/fuzz.sh build            only build
#   scripts/fuzz.sh list             name the targets
#
# Targets: every tests/fuzz/fuzz_TARGET.cpp (request reader settings visible
# sort compressed span regex ...; `scripts/fuzz.sh list` names them).
# Each starts from its seed corpus in tests/fuzz/corpus/TARGET/ and keeps what
# it learns in build-fuzz/corpus/TARGET/; an input that shows a fault lands in
# build-fuzz/findings/TARGET/ and stops the run (exit status 1). Inputs that
# took over 10 s land there too, as slow-unit-*, and are counted apart.
#
# The machine is shared with benchmarks: fuzzing runs under nice as one
# process, in slices of at most a minute, and pauses while the file
# /tmp/tallyrook-bench.lock exists (checked before each slice and every few
# seconds during one, which then ends early). Only fuzzing time counts
# towards SECONDS.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=()
for f in tests/fuzz/fuzz_*.cpp; do
    name=${f##*/fuzz_}
    targets+=("${name%.cpp}")
done
dir=${FUZZ_BUILD_DIR:-build-fuzz}
lock=${TALLYROOK_BENCH_LOCK:-/tmp/tallyrook-bench.lock}
slice=${FUZZ_SLICE:-60}

usage() {
    sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' >&2
    exit 2
}

max_len() {
    case "$1" in
        reader) echo 24000 ;;  # lines beyond the 4096-byte cap, across blocks and chunks
        sort) echo 8000 ;;
        compressed) echo 16000 ;;  # several gzip members or zstd blocks
        *) echo 4096 ;;
    esac
}

wait_for_quiet() {
    if [ -e "$lock" ]; then
        echo "fuzz: $lock exists, waiting for the benchmark to end" >&2
        while [ -e "$lock" ]; do sleep 5; done
        echo "fuzz: going on" >&2
    fi
}

build() {
    TALLYROOK_WITH_UI=0 scripts/setup.sh clang-14 libclang-rt-14-dev >&2
    wait_for_quiet
    if [ ! -f "$dir/build.ninja" ]; then
        CC=clang-14 CXX=clang++-14 cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DTALLYROOK_FUZZ=ON -DTALLYROOK_SANITIZE=ON -DTALLYROOK_BUILD_UI=OFF >&2
    fi
    local names=()
    for t in "${targets[@]}"; do names+=("fuzz_$t"); done
    nice -n 19 cmake --build "$dir" --target "${names[@]}" >&2
}

# Runs one target for the given seconds of fuzzing; prints one summary line.
run_target() {
    local t=$1 want=$2
    local bin="$dir/tests/fuzz/fuzz_$t" corpus="$dir/corpus/$t" found="$dir/findings/$t"
    local seeds="tests/fuzz/corpus/$t" log="$dir/logs/$t.log"
    mkdir -p "$corpus" "$found" "$dir/logs"
    : >"$log"
    local done_s=0 runs=0 status=0
    while [ "$done_s" -lt "$want" ]; do
        wait_for_quiet
        local part=$((want - done_s))
        [ "$part" -gt "$slice" ] && part=$slice
        local start
        start=$(date +%s)
        nice -n 19 "$bin" "$corpus" "$seeds" -max_total_time="$part" -max_len="$(max_len "$t")" \
            -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 \
            -artifact_prefix="$found/" >"$log.slice" 2>&1 &
        local pid=$! interrupted=0
        # A benchmark that starts ends the slice: a stopped fuzzer would count
        # the pause into the time of the input it was running, and report it as
        # slow or as a hang.
        while kill -0 "$pid" 2>/dev/null; do
            if [ -e "$lock" ]; then
                interrupted=1
                kill -INT "$pid" 2>/dev/null || true
                break
            fi
            sleep 2
        done
        wait "$pid" || status=$?
        [ "$interrupted" = 1 ] && status=0
        cat "$log.slice" >>"$log"
        local n
        n=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log.slice" | grep -o '[0-9]*$' || true)
        # A slice that stopped on a fault prints no final statistics.
        [ -n "$n" ] || n=$(grep -o '^#[0-9]*' "$log.slice" | tail -1 | tr -d '#' || true)
        runs=$((runs + ${n:-0}))
        done_s=$((done_s + $(date +%s) - start))
        [ "$status" -ne 0 ] && break
    done
    # libFuzzer also keeps any input that took over 10 s (slow-unit-*): not a
    # fault, and on a busy machine a matter of load; told apart.
    local findings slow
    findings=$(find "$found" -type f ! -name 'slow-unit-*' | wc -l)
    slow=$(find "$found" -type f -name 'slow-unit-*' | wc -l)
    printf 'fuzz: %-9s %6d s %12d executions %3d findings, %d slow inputs (corpus %d inputs)%s\n' \
        "$t" "$done_s" "$runs" "$findings" "$slow" "$(find "$corpus" -type f | wc -l)" \
        "$([ "$status" -ne 0 ] && echo ", stopped on a fault: see $log")"
    if [ "$status" -ne 0 ]; then
        grep -E -A12 'ERROR|DIFFERENCE' "$log.slice" | head -40 >&2 || true
        grep -E 'SUMMARY|Test unit written' "$log.slice" >&2 || true
        return 1
    fi
}

[ $# -ge 1 ] || usage
case "$1" in
    list)
        printf '%s\n' "${targets[@]}"
        exit 0
        ;;
    build)
        build
        exit 0
        ;;
esac
[ $# -eq 2 ] && [[ $2 =~ ^[0-9]+$ ]] || usage
if [ "$1" = all ]; then
    run=("${targets[@]}")
else
    [[ " ${targets[*]} " == *" $1 "* ]] || usage
    run=("$1")
fi
build
failed=0
for t in "${run[@]}"; do
    run_target "$t" "$2" || failed=1
done
exit $failed
