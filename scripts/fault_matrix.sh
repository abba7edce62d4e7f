#!/usr/bin/env bash
# The cases of the command-line search's fault matrix that are too big for the
# unit tests (tests/core/test_fault_matrix.cpp holds the rest): a 100 MB line
# without a line end, a large binary file, an output closed after one line of
# the 1 GiB corpus, files that grow, shrink or are rotated away during the
# scan, and a temporary file on a full file system. Each case prints what it
# saw; the script fails when a case crashed, hung, printed a wrong line or
# ended with the wrong status. Figures are wall-clock times on this machine,
# for the reader only.
#
#   scripts/fault_matrix.sh                   uses build/ (built when missing)
#   BUILD_DIR=build-rel scripts/fault_matrix.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${BUILD_DIR:-build}/src/tallyrook-search
gen=${BUILD_DIR:-build}/bench/gen_corpus
[ -x "$bin" ] || scripts/build.sh >&2
corpus=bench/corpus/1g
if [ ! -d "$corpus" ]; then
    echo "fault matrix: making the 1 GiB corpus in $corpus" >&2
    "$gen" "$corpus" 1024 8
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tallyrook-faults-XXXXXX")
cleanup() {
    jobs -p | xargs -r kill 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
temp="$work/temp"
mkdir -p "$temp"
export TALLYROOK_TEMP_DIR=$temp
failures=0

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }
less_than_half() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b / 2) }'; }
pass() { printf '  ok    %s\n' "$*"; }
fail() {
    printf '  FAIL  %s\n' "$*"
    failures=$((failures + 1))
}
no_temp_left() {
    if [ -n "$(ls -A "$temp")" ]; then
        fail "temporary files left behind: $(ls "$temp")"
        rm -f "$temp"/*
    fi
}
# Runs the search with a time limit; sets status, out and err.
search() {
    status=0
    timeout 300 "$bin" "$@" >"$work/out" 2>"$work/err" || status=$?
    if [ "$status" = 124 ]; then fail "no end within 300 s: $*"; fi
}

echo "1. A 100 MB line without a line end"
head -c 100M /dev/zero | tr '\0' 'x' >"$work/long.log"
for cache in memory disk; do
    t=$(now)
    search "" "$work/long.log" --separator none --cache "$cache"
    took=$(since "$t")
    if [ "$status" = 0 ] && [ "$(wc -c <"$work/out")" = 4097 ] && [ "$(tr -d x <"$work/out")" = "" ]; then
        pass "$cache cache: one line of its first 4096 bytes, exit 0, ${took} s"
    else
        fail "$cache cache: exit $status, $(wc -c <"$work/out") bytes printed, ${took} s: $(head -c 300 "$work/err")"
    fi
done
no_temp_left
rm -f "$work/long.log"

echo "2. A 256 MB binary file: random bytes and long runs of zero bytes"
# Without the byte 1A, which would end the file within its first few hundred bytes.
for i in 1 2 3 4; do
    head -c 48M /dev/urandom | tr '\032' '\033'
    head -c 16M /dev/zero
done >"$work/binary.log"
declare -A counts
for setting in "--threads 1 --cache memory" "--threads 2 --cache disk" "--threads 2 --cache memory"; do
    t=$(now)
    # shellcheck disable=SC2086
    search --count "" "$work/binary.log" $setting
    took=$(since "$t")
    counts[$setting]=$(cut -d' ' -f1 "$work/out")
    if [ "$status" = 0 ] && ! grep -q 'tallyrook-search:' "$work/err"; then
        pass "$setting: ${counts[$setting]} lines, exit 0, ${took} s"
    else
        fail "$setting: exit $status: $(head -c 300 "$work/err")"
    fi
done
if [ "$(printf '%s\n' "${counts[@]}" | sort -u | wc -l)" = 1 ]; then
    pass "the same lines with every setting"
else
    fail "the settings disagree: ${counts[*]}"
fi
search "" "$work/binary.log" --threads 1 --cache memory --separator none
one=$(md5sum <"$work/out")
search "" "$work/binary.log" --threads 2 --cache disk --separator none
if [ "$one" = "$(md5sum <"$work/out")" ]; then pass "the same bytes printed with one thread and memory, two threads and disk"; else fail "printed lines differ between settings"; fi
no_temp_left
rm -f "$work/binary.log"

echo "3. Standard output closed after one line of the 1 GiB corpus"
t=$(now)
timeout 300 "$bin" "" "$corpus" 2>/dev/null | wc -l >"$work/out"
full=$(since "$t")
echo "        a whole run over the corpus, every line printed to a pipe: ${full} s, $(cat "$work/out") lines"
for cache in memory disk; do
    t=$(now)
    set +e
    timeout 300 "$bin" "" "$corpus" --cache "$cache" 2>"$work/err" | head -1 >"$work/out"
    codes=("${PIPESTATUS[@]}")
    set -e
    took=$(since "$t")
    if [ "${codes[0]}" = 0 ] && [ "$(wc -l <"$work/out")" = 1 ] && ! grep -q 'tallyrook-search:' "$work/err" &&
        less_than_half "$took" "$full"; then
        pass "$cache cache: stopped quietly after ${took} s, exit 0"
    else
        fail "$cache cache: exit ${codes[0]}, ${took} s: $(head -c 300 "$work/err")"
    fi
done
no_temp_left

echo "4. Files that grow, shrink or are rotated away during the scan"
cat "$corpus"/server_00[0-3].log >"$work/grow.log"
before=$(wc -l <"$work/grow.log")
# A writer appending about 40 MB a second, as a busy server might at most.
(
    line=$(printf '2026-03-14 02:46:24\tS01-Z09\tITEM\tappended line %0200d\n' 0)
    block=$(for _ in $(seq 1 1000); do echo "$line"; done)
    while true; do
        echo "$block" >>"$work/grow.log"
        sleep 0.005
    done
) &
writer=$!
sleep 0.2
t=$(now)
search --count "" "$work/grow.log"
took=$(since "$t")
kill "$writer" 2>/dev/null || true
wait "$writer" 2>/dev/null || true
got=$(cut -d' ' -f1 "$work/out")
after=$(wc -l <"$work/grow.log")
if [ "$status" = 0 ] && [ "$got" -ge "$before" ] && [ "$got" -le "$after" ]; then
    pass "appended while read: $got lines (between $before and $after), exit 0, ${took} s"
else
    fail "appended while read: exit $status, $got lines (want $before to $after): $(head -c 300 "$work/err")"
fi

cat "$corpus"/server_00[0-3].log >"$work/full.log"
search "" "$work/full.log" --threads 2 --separator none
mv "$work/out" "$work/full.out"
for delay in 0.2 0.3 0.4 0.5 0.6; do
    cp "$work/full.log" "$work/shrink.log"
    (
        sleep "$delay"
        truncate -s 1M "$work/shrink.log"
    ) &
    search "" "$work/shrink.log" --threads 2 --separator none
    wait
    got=$(wc -l <"$work/out")
    size=$(stat -c %s "$work/out")
    if grep -q "became shorter during the search" "$work/err"; then seen="named the cut"; else seen="no message"; fi
    if [ "$status" != 0 ] && [ "$status" != 2 ]; then
        fail "truncated after ${delay} s: exit $status: $(head -c 300 "$work/err")"
    elif ! cmp -s -n "$size" "$work/out" "$work/full.out"; then
        fail "truncated after ${delay} s: a cut line or a gap was printed ($seen, exit $status)"
    elif [ "$status" = 2 ] && [ "$seen" = "named the cut" ]; then
        pass "truncated after ${delay} s: the first $got lines, whole and in order, then: $(grep -o 'Cannot read.*' "$work/err" | sed "s|$work/||"), exit 2"
    elif [ "$status" = 0 ] && cmp -s "$work/out" "$work/full.out"; then
        pass "truncated after ${delay} s: the scan had ended, all $got lines, exit 0"
    else
        fail "truncated after ${delay} s: $got lines, exit $status, $seen: $(head -c 300 "$work/err")"
    fi
done
for delay in 0.1 0.3; do
    cp "$work/full.log" "$work/rotate.log"
    (
        sleep "$delay"
        mv "$work/rotate.log" "$work/rotate.log.1"
        echo "a new log" >"$work/rotate.log"
    ) &
    search "" "$work/rotate.log" --threads 2 --separator none
    wait
    if [ "$status" = 0 ] && cmp -s "$work/out" "$work/full.out"; then
        pass "rotated away after ${delay} s: the whole file as opened, $(wc -l <"$work/out") lines, exit 0"
    else
        fail "rotated away after ${delay} s: exit $status, $(wc -l <"$work/out") lines: $(head -c 300 "$work/err")"
    fi
    rm -f "$work/rotate.log" "$work/rotate.log.1"
done
rm -f "$work/grow.log" "$work/shrink.log" "$work/full.log" "$work/full.out"
no_temp_left

echo "5. The temporary file on a full file system"
if [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null; then
    # A private mount of 1 MB, seen only by this one run.
    status=0
    # Printed only at the end (--no-stream), so that the temporary file fills first.
    unshare -m sh -c "mount -t tmpfs -o size=1m tmpfs '$temp' && TALLYROOK_TEMP_DIR='$temp' '$bin' ITEM '$corpus/server_000.log' --cache disk --no-stream; s=\$?; ls -A '$temp' >'$work/left'; exit \$s" \
        >"$work/out" 2>"$work/err" || status=$?
    if [ "$status" = 2 ] && grep -q "Cannot write the temporary file $temp/Temp0.txt: No space left on device" "$work/err" &&
        [ ! -s "$work/left" ]; then
        pass "stopped with: $(grep -o 'Cannot write.*' "$work/err"), exit 2, nothing left behind"
    else
        fail "exit $status, left: $(cat "$work/left"): $(head -c 300 "$work/err")"
    fi
else
    echo "  skip  needs root and a private mount namespace (the unit tests cover a file size limit)"
fi

if [ "$failures" -gt 0 ]; then
    echo "fault matrix: $failures failures"
    exit 1
fi
echo "fault matrix: all cases passed"
