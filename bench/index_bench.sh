#!/usr/bin/env bash
# Index benchmark: a search through the files' indexes against ripgrep and
# against the same search reading every byte, on a generated corpus of 64
# files (8 GiB by default) with realistic values (gen_corpus --real-values:
# accounts by number, visitors with addresses and items of their own). Rows,
# all in one run:
#   - a rare name, address, account and id (each the value nearest 400 lines),
#     indexed, against rg -F at its best and against --no-index;
#   - a frequent term (ITEM), indexed, against --no-index;
#   - a first search of logs with no index yet against --no-index;
#   - --index over the whole corpus, and the indexes' size.
#   bench/index_bench.sh                 # 5 runs each
#   RUNS=3 SIZE_MIB=1024 bench/index_bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${RUNS:-5}
SIZE_MIB=${SIZE_MIB:-8192}
scripts/setup.sh ripgrep time >&2
scripts/build.sh >&2

CORPUS=$PWD/bench/corpus/real-$SIZE_MIB-64
# Realistic values: accounts by number, visitors who log in from addresses of
# their own and own items of their own, about 400 lines each.
[ -f "$CORPUS/server_063.log" ] ||
    build/bench/gen_corpus --real-values "--visitors=$((SIZE_MIB / 8))" "$CORPUS" "$SIZE_MIB" 64 >&2
FILES=("$CORPUS"/server_*.log)
cat "${FILES[@]}" > /dev/null  # warm the page cache

# A copy of the program in a folder of its own keeps its indexes there
# (beside it, as a build tree does): each bench starts without any.
BIN=$(mktemp -d)
trap 'rm -rf "$BIN"' EXIT
cp build/src/tallyrook-search "$BIN/"
S=$BIN/tallyrook-search
INDEX=$BIN/index

# pick PATTERN: of the values the first file's lines hold that match PATTERN
# (rg's syntax, the value as group 1), the one whose count of lines in the
# corpus is nearest 400.
pick() {
    local best="" best_d=1000000000 v n d
    for v in $(rg -o -N -r '$1' "$1" "${FILES[0]}" | awk '!seen[$0]++' | head -n 12); do
        n=$(rg -F -c "$v" "$CORPUS" | awk -F: '{s += $NF} END {print s + 0}')
        d=$((n > 400 ? n - 400 : 400 - n))
        if [ "$n" -gt 0 ] && [ "$d" -lt "$best_d" ]; then best=$v best_d=$d; fi
    done
    echo "$best"
}
TERM_IP=$(pick 'LOGIN\t[^\n]*IP:([0-9.]+)\t')
TERM_ACCOUNT=$(pick 'account:(acc[0-9]{5,6})\t')
TERM_ID=$(pick '\b(id:[0-9]{5})\b')
TERM_RARE=$(pick '\tname:([A-Z][a-z]+[0-9]{3})\t')
[ -n "$TERM_RARE" ] || TERM_RARE=$(pick '\tname:([A-Z][a-z]+)\t')

# measure CMD: runs CMD RUNS times (output through a pipe); sets MED and MIN.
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
# measure_direct CMD...: the same, the program started by this shell itself
# with its output to a file, so that starting bash and cat (a few ms) does not
# weigh on a run of a few tens of ms; sets DMED.
measure_direct() {
    local times=() t0 t1 out
    out=$(mktemp)
    for _ in $(seq "$RUNS"); do
        # bash's own clock: no process started around the one measured.
        t0=$EPOCHREALTIME
        "$@" > "$out" 2>/dev/null || true
        t1=$EPOCHREALTIME
        times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.4f", b - a}')")
    done
    rm -f "$out"
    DMED=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
}
lines() { bash -c "$1" 2>/dev/null | wc -l; }
row() { printf '%-46s %-16s %8s %8s %9s\n' "$@"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", (b > 0 ? a / b : 0)}'; }

echo "corpus: $CORPUS ($(du -sh --apparent-size "$CORPUS" | cut -f1), ${#FILES[@]} files)"
echo "rare terms: address $TERM_IP, account $TERM_ACCOUNT, id $TERM_ID, name $TERM_RARE"
row workload tool median min lines

# Building every index, then its size.
t0=$(date +%s%N)
"$S" --index "$CORPUS" 2>&1 | tail -n 1
t1=$(date +%s%N)
echo "--index over the corpus: $(awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.2f", (b - a) / 1e9}') s"
corpus_bytes=$(cat "${FILES[@]}" | wc -c)
index_bytes=$(du -sb "$INDEX" | cut -f1)
echo "index size: $index_bytes bytes, $(ratio "$index_bytes" "$corpus_bytes") of the corpus"
"$S" --index-stats "$TERM_RARE" "$CORPUS" 2>&1 >/dev/null | tail -n 1

# The rare term: indexed, rg at its best, no index.
measure "$S $TERM_RARE $CORPUS"; ours=$MED
row "rare term ($TERM_RARE), printed" "ours indexed" "$MED" "$MIN" "$(lines "$S $TERM_RARE $CORPUS")"
measure "rg -F -N --no-filename $TERM_RARE $CORPUS"; rg_dir=$MED rg_dir_min=$MIN
measure "rg -F -N --no-filename --no-mmap $TERM_RARE ${FILES[*]}"
if awk -v a="$rg_dir" -v b="$MED" 'BEGIN {exit !(a <= b)}'; then
    rg=$rg_dir; row "" "rg dir" "$rg_dir" "$rg_dir_min" "$(lines "rg -F -N --no-filename $TERM_RARE $CORPUS")"
else
    rg=$MED; row "" "rg nommap" "$MED" "$MIN" "$(lines "rg -F -N --no-filename $TERM_RARE $CORPUS")"
fi
measure "$S --no-index $TERM_RARE $CORPUS"; plain=$MED plain_rare=$MED
row "" "ours --no-index" "$MED" "$MIN" "$(lines "$S --no-index $TERM_RARE $CORPUS")"
echo "    indexed / rg: $(ratio "$ours" "$rg") (goal <= 0.1); indexed / --no-index: $(ratio "$ours" "$plain") (goal <= 0.1)"
measure_direct "$S" "$TERM_RARE" "$CORPUS"; d_ours=$DMED
measure_direct rg -F -N --no-filename "$TERM_RARE" "$CORPUS"; d_rg=$DMED
measure_direct rg -F -N --no-filename --no-mmap "$TERM_RARE" "${FILES[@]}"
awk -v a="$d_rg" -v b="$DMED" 'BEGIN {exit !(b < a)}' && d_rg=$DMED
measure_direct "$S" --no-index "$TERM_RARE" "$CORPUS"; d_plain=$DMED
echo "    started directly, output to a file: ours indexed $d_ours s, rg at its best $d_rg s, ours --no-index $d_plain s:" \
    "indexed / rg $(ratio "$d_ours" "$d_rg"), indexed / --no-index $(ratio "$d_ours" "$d_plain")"

# A rare address, account and id: each indexed against rg at its best and
# against --no-index.
for term in "$TERM_IP" "$TERM_ACCOUNT" "$TERM_ID"; do
    [ -n "$term" ] || continue
    measure_direct "$S" "$term" "$CORPUS"; d_ours=$DMED
    measure_direct rg -F -N --no-filename "$term" "$CORPUS"; d_rg=$DMED
    measure_direct "$S" --no-index "$term" "$CORPUS"; d_plain=$DMED
    row "rare term ($term), printed" "ours indexed" "$d_ours" "-" "$(lines "$S $term $CORPUS")"
    row "" "rg dir" "$d_rg" "-" "$(lines "rg -F -N --no-filename $term $CORPUS")"
    row "" "ours --no-index" "$d_plain" "-" "-"
    "$S" --index-stats "$term" "$CORPUS" 2>&1 >/dev/null | tail -n 1 | sed 's/^/    /'
    echo "    indexed / rg: $(ratio "$d_ours" "$d_rg") (goal <= 0.1); indexed / --no-index: $(ratio "$d_ours" "$d_plain") (goal <= 0.1)"
done

# The frequent term: the index cannot help; it must not hinder.
measure "$S ITEM $CORPUS"; ours=$MED
row "frequent term (ITEM), printed" "ours indexed" "$MED" "$MIN" "-"
measure "$S --no-index ITEM $CORPUS"; plain=$MED
row "" "ours --no-index" "$MED" "$MIN" "-"
echo "    indexed / --no-index: $(ratio "$ours" "$plain") (goal <= 1.03)"

# A first search: each run starts without indexes.
times=()
for _ in $(seq "$RUNS"); do
    rm -rf "$INDEX"
    t0=$(date +%s%N)
    "$S" "$TERM_RARE" "$CORPUS" > /dev/null 2>&1 || true
    t1=$(date +%s%N)
    times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.3f", (b - a) / 1e9}')")
done
MED=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
MIN=$(printf '%s\n' "${times[@]}" | sort -n | head -n 1)
row "rare term, no index yet" "ours" "$MED" "$MIN" "-"
echo "    first search of unindexed logs / --no-index: $(ratio "$MED" "$plain_rare") (goal <= 1.03)"
