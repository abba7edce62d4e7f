#!/usr/bin/env bash
# What the index skips for rare terms: a table per corpus of realistic logs
# (account numbers, visitors who log in from addresses of their own, handle
# items of their own and numbered items), one as gen_corpus --real-values
# makes it and one with denser numbers (--dense-numbers: coordinates and
# amounts with cents on every line). For each kind of term (address, account,
# id, bare number, name, item, minute, amount) it picks the terms nearest 400
# lines that lie in at most 5 % of the spans, and prints the spans holding
# each, the share of the other spans its signature bits skip, the bytes a
# search reads and the index's size; then times `--index` over each corpus.
#   bench/skip_table.sh                  # 1 GiB each, 8 files
#   SIZE_MIB=8192 FILES=64 bench/skip_table.sh
set -euo pipefail
cd "$(dirname "$0")/.."
SIZE_MIB=${SIZE_MIB:-1024}
FILES=${FILES:-8}
# About 400 lines for each visitor's address, account, name and item.
VISITORS=${VISITORS:-$((SIZE_MIB / 8))}
scripts/build.sh >&2

BIN=$(mktemp -d)
trap 'rm -rf "$BIN"' EXIT
cp build/src/tallyrook-search "$BIN/"

for shape in real dense; do
    corpus=$PWD/bench/corpus/$shape-$SIZE_MIB
    flags=(--real-values "--visitors=$VISITORS")
    [ "$shape" = dense ] && flags+=(--dense-numbers)
    [ -f "$corpus/server_$(printf '%03d' $((FILES - 1))).log" ] ||
        build/bench/gen_corpus "${flags[@]}" "$corpus" "$SIZE_MIB" "$FILES" >&2
    echo "== $shape: gen_corpus ${flags[*]} $SIZE_MIB MiB in $FILES files"
    build/bench/skip_table "$corpus"
    cat "$corpus"/*.log > /dev/null
    rm -rf "$BIN/index"
    t0=$(date +%s%N)
    "$BIN/tallyrook-search" --index "$corpus" > /dev/null 2>&1
    t1=$(date +%s%N)
    bytes=$(cat "$corpus"/*.log | wc -c)
    awk -v a="$t0" -v b="$t1" -v n="$bytes" -v i="$(du -sb "$BIN/index" | cut -f1)" 'BEGIN {
        s = (b - a) / 1e9
        printf "--index: %.2f s, %.2f GiB/s; index files %.2f %% of the logs\n", s, n / s / 2^30, 100 * i / n
    }'
done
