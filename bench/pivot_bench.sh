#!/usr/bin/env bash
# Pivot benchmark: value sets (--in) and what is new (--new-since) on a
# generated corpus of 8 files (8 GiB by default: each file about 40 days of
# one server's lines, so the corpus holds a month and more). Rows, all in one
# run:
#   - the chain player -> IPs -> players -> their lines, three searches each
#     reading the last one's --count-by output, through the indexes (goal: the
#     three in 3 s or less);
#   - --in with 10,000 values of the name column against a single-term search
#     of the same logs, both without the index: every line, and the LOGIN
#     lines (goal: at most 1.2 times the single term);
#   - --new-since a week before the end against --count-by over the same
#     month, by IP over the LOGIN lines and by zone over every line (goal: at
#     most 1.2 times --count-by).
#   bench/pivot_bench.sh                    # 5 runs each, 8 GiB
#   RUNS=1 SIZE_MIB=256 bench/pivot_bench.sh   # a quick look
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${RUNS:-5}
SIZE_MIB=${SIZE_MIB:-8192}
scripts/setup.sh time >&2
[ -n "${NO_BUILD:-}" ] || scripts/build.sh >&2

CORPUS=$PWD/bench/corpus/pivot-$SIZE_MIB
[ -f "$CORPUS/server_007.log" ] || build/bench/gen_corpus "$CORPUS" "$SIZE_MIB" 8 >&2
FILES=("$CORPUS"/server_*.log)
cat "${FILES[@]}" > /dev/null  # warm the page cache

# A copy of the program in a folder of its own keeps its indexes there
# (beside it, as a build tree does).
BIN=$(mktemp -d)
trap 'rm -rf "$BIN"' EXIT
cp build/src/tallyrook-search "$BIN/"
S=$BIN/tallyrook-search
export TALLYROOK_TEMP_DIR=$BIN

# measure CMD: runs CMD (a shell line) RUNS times, output through a pipe;
# sets MED and MIN in wall seconds.
measure() {
    local times=() t0 t1
    for _ in $(seq "$RUNS"); do
        t0=$(date +%s%N)
        bash -c "$1 | cat > /dev/null" > /dev/null 2>&1 || true
        t1=$(date +%s%N)
        times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.3f", (b - a) / 1e9}')")
    done
    MED=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
    MIN=$(printf '%s\n' "${times[@]}" | sort -n | head -n 1)
}
lines() { bash -c "$1" 2>/dev/null | wc -l; }
row() { printf '%-52s %-22s %8s %8s %9s\n' "$@"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", (b > 0 ? a / b : 0)}'; }

echo "corpus: $CORPUS ($(du -sh --apparent-size "$CORPUS" | cut -f1), ${#FILES[@]} files," \
    "$(head -c 19 "${FILES[0]}") to $(tail -n 2 "${FILES[0]}" | head -n 1 | cut -c1-19))"
"$S" --index "$CORPUS" 2>&1 | tail -n 1
row workload tool median min lines

# The chain: a player's IPs, the players seen on them, their lines. Columns of
# a LOGIN line: 0 time, 1 server and zone, 2 LOGIN, 3 account:, 4 name:, 5 IP:.
PLAYER=$(grep -m 1 -o -P "\tLOGIN\taccount:[^\t]*\tname:\K[^\t]+" "${FILES[0]}")
STEP1="$S --count-by 5 '&LOGIN&name:$PLAYER' $CORPUS"
STEP2="$S --in 5=@- --count-by 4 '&LOGIN' $CORPUS"
STEP3="$S --in 4=@- --count '' $CORPUS"
CHAIN="$STEP1 2>/dev/null | $STEP2 2>/dev/null | $STEP3"
measure "$STEP1"; s1=$MED
row "chain 1: IPs of $PLAYER" "ours indexed" "$MED" "$MIN" "$(lines "$STEP1")"
measure "$STEP1 2>/dev/null | $STEP2"
row "chain 1+2: players seen on those IPs" "ours indexed" "$MED" "$MIN" \
    "$(lines "$STEP1 2>/dev/null | $STEP2")"
measure "$CHAIN"; chain=$MED
row "chain 1+2+3: the lines of those players" "ours indexed" "$MED" "$MIN" \
    "$(bash -c "$CHAIN" 2>/dev/null | awk '{print $1}')"
echo "    the three steps: $chain s (goal <= 3 s; the first alone $s1 s)"

# 10,000 values of the name column: the names of the logs and made-up ones.
SET=$BIN/names.txt
# (awk, not head, takes the first ones: head would end its writer early,
# which pipefail takes for a failure.)
{
    grep -o -P "\tname:[^\t]+" "${FILES[0]}" | cut -c2- | sort -u | awk 'NR <= 5000'
    seq 1 10000 | sed 's/^/name:Nobody/'
} | awk 'NR <= 10000' > "$SET"
echo "set: $(wc -l < "$SET") values, $(grep -c Nobody "$SET") of them in no line"
for request in "''|ITEM" "'&LOGIN'|'&LOGIN'"; do
    IN_REQ=${request%%|*} TERM=${request#*|}
    ours="$S --no-index --count --in 4=@$SET $IN_REQ $CORPUS"
    single="$S --no-index --count $TERM $CORPUS"
    measure "$ours"; in_med=$MED
    row "--in 10,000 values, request $IN_REQ (count)" "ours --no-index" "$MED" "$MIN" \
        "$(bash -c "$ours" 2>/dev/null | awk '{print $1}')"
    measure "$single"
    row "single term $TERM (count)" "ours --no-index" "$MED" "$MIN" \
        "$(bash -c "$single" 2>/dev/null | awk '{print $1}')"
    echo "    --in / single term: $(ratio "$in_med" "$MED") (goal <= 1.2)"
done

# What is new in the last week of the month against the counts of the month.
LAST=$(tail -n 2 "${FILES[0]}" | head -n 1 | cut -c1-10)
WEEK=$(date -d "$LAST - 7 days" +%F)
for request in "5|'&LOGIN'" "1|''"; do
    COL=${request%%|*} REQ=${request#*|}
    ours="$S --new-since $WEEK --count-by $COL $REQ $CORPUS"
    counts="$S --count-by $COL $REQ $CORPUS"
    measure "$ours"; new_med=$MED
    row "--new-since $WEEK --count-by $COL $REQ" "ours" "$MED" "$MIN" "$(lines "$ours")"
    measure "$counts"
    row "--count-by $COL $REQ" "ours" "$MED" "$MIN" "$(lines "$counts")"
    echo "    --new-since / --count-by: $(ratio "$new_med" "$MED") (goal <= 1.2)"
done
