#!/usr/bin/env bash
# Two builds of tallyrook-search side by side on the same workloads, runs of
# the two alternating so that the machine's mood touches both alike. For a
# change that must not cost speed: the median of each, and new/old.
#   bench/ab_bench.sh OLD-BINARY [NEW-BINARY]     # NEW defaults to this build
#   RUNS=9 bench/ab_bench.sh ...
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${RUNS:-7}
OLD=$1
NEW=${2:-$PWD/build/src/tallyrook-search}
# CORPUS and TREE may name copies in /dev/shm: on machines whose page cache
# does not keep the files, that takes the disk out of the figures.
CORPUS=${CORPUS:-$PWD/bench/corpus/1g}
TREE=${TREE:-$PWD/bench/corpus/tree}
[ -f "$CORPUS/server_007.log" ] || build/bench/gen_corpus "$CORPUS" 1024 8 >&2
[ -d "$TREE" ] || build/bench/gen_corpus --tree "$TREE" 2000 >&2
FILES="$CORPUS/server_*.log"
export TALLYROOK_TEMP_DIR=${TMPDIR:-/tmp}
cat $FILES > /dev/null  # warm the page cache

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
seconds() {  # seconds BINARY ARGS: "wall cpu" of one run, output through a pipe
    local f
    f=$(mktemp)
    /usr/bin/time -o "$f" -f "%e %U %S" bash -c "exec $1 $2 > /dev/null 2>&1" || true
    awk '{printf "%s %.2f\n", $1, $2 + $3}' "$f"
    rm -f "$f"
}

# Wall seconds, and CPU seconds (user + system), which a busy machine
# disturbs less; medians of RUNS alternating runs.
printf '%-46s %7s %7s %7s   %7s %7s %7s\n' workload wall-old new new/old cpu-old new new/old
row() {  # row NAME ARGS
    local olds=() news=()
    for _ in $(seq "$RUNS"); do
        olds+=("$(seconds "$OLD" "$2")")
        news+=("$(seconds "$NEW" "$2")")
    done
    local ow nw oc nc
    ow=$(printf '%s\n' "${olds[@]}" | awk '{print $1}' | median)
    nw=$(printf '%s\n' "${news[@]}" | awk '{print $1}' | median)
    oc=$(printf '%s\n' "${olds[@]}" | awk '{print $2}' | median)
    nc=$(printf '%s\n' "${news[@]}" | awk '{print $2}' | median)
    printf '%-46s %7s %7s %7s   %7s %7s %7s\n' "$1" "$ow" "$nw" \
        "$(awk -v a="$nw" -v b="$ow" 'BEGIN {printf "%.3f", a / b}')" "$oc" "$nc" \
        "$(awk -v a="$nc" -v b="$oc" 'BEGIN {printf "%.3f", a / b}')"
}

row "one term, count" "--count Ann $FILES"
row "one term -i, count" "--count -i Ann $FILES"
row "rare term, printed" "1.168.31.169 $FILES"
row "frequent term, printed (memory)" "--cache memory ITEM $FILES"
row "frequent term, printed (disk)" "--cache disk ITEM $FILES"
row "must+exclude, 3 columns, sorted (memory)" "--cache memory 'ITEM&Ann!drop' --columns 0,2,4 --sort 2 $FILES"
row "must+exclude, 3 columns, sorted (disk)" "--cache disk 'ITEM&Ann!drop' --columns 0,2,4 --sort 2 $FILES"
row "every line, 2 columns" "'' --columns 0,2 $FILES"
row "every line counted, one thread" "--threads 1 --count '' $FILES"
row "tree of 2,000 files, -r" "-r Ann $TREE"
