#!/usr/bin/env bash
# Engine benchmark: tallyrook-search against ripgrep and grep pipelines on a
# generated 1 GiB corpus (8 files) and a tree of 2,000 small files.
# Prints, per workload and tool: median and minimum wall seconds, GB/s, peak
# memory, the number of result lines, and the ratio ours/peer.
#   bench/run_bench.sh            # 7 runs each
#   RUNS=3 bench/run_bench.sh     # quicker
#   SIZE_MIB=4096 bench/run_bench.sh   # the table on a 4 GiB corpus
#   ROWS=regex bench/run_bench.sh      # only the regular-expression rows
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${RUNS:-7}
scripts/setup.sh ripgrep time zstd bzip2 xz-utils lz4 >&2
scripts/build.sh >&2

S=$PWD/build/src/tallyrook-search
SIZE_MIB=${SIZE_MIB:-1024}
CORPUS=$PWD/bench/corpus/1g
[ "$SIZE_MIB" = 1024 ] || CORPUS=$PWD/bench/corpus/scale-$SIZE_MIB
# The same lines with column 2 "char:NAME": keys that share their first bytes.
CHAR_CORPUS=$PWD/bench/corpus/char-$SIZE_MIB
TREE=$PWD/bench/corpus/tree
[ -f "$CORPUS/server_007.log" ] || build/bench/gen_corpus "$CORPUS" "$SIZE_MIB" 8 >&2
[ -d "$TREE" ] || build/bench/gen_corpus --tree "$TREE" 2000 >&2
FILES=("$CORPUS"/server_*.log)
BYTES=$(cat "${FILES[@]}" | wc -c)
TREE_BYTES=$(find "$TREE" -type f -print0 | xargs -0 cat | wc -c)
export TALLYROOK_TEMP_DIR=${TMPDIR:-/tmp}
TAB=$'\t'
cat "${FILES[@]}" > /dev/null  # warm the page cache

# measure NAME BYTES CMD: runs CMD (a shell line) RUNS times; sets MED, MIN, MEM.
measure() {
    local bytes=$1 cmd=$2 times=() mems=() stats t0 t1
    stats=$(mktemp)
    for _ in $(seq "$RUNS"); do
        # Output always goes through a pipe: some tools stop early when it is
        # /dev/null. Wall time in nanoseconds (time's own is in hundredths).
        t0=$(date +%s%N)
        /usr/bin/time -o "$stats" -f "%M" bash -c "$cmd | cat > /dev/null" > /dev/null 2>&1 || true
        t1=$(date +%s%N)
        times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.3f", (b - a) / 1e9}')")
        mems+=("$(tail -n 1 "$stats")")
    done
    rm -f "$stats"
    MED=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
    MIN=$(printf '%s\n' "${times[@]}" | sort -n | head -n 1)
    MEM=$(printf '%s\n' "${mems[@]}" | sort -n | tail -n 1)
    GBS=$(awk -v b="$bytes" -v t="$MED" 'BEGIN {printf "%.2f", (t > 0 ? b / t / 1e9 : 0)}')
}

# lines CMD: the number of result lines CMD prints (or, for counting commands, sums).
lines() { bash -c "$1" 2>/dev/null | wc -l; }

printf '%-44s %-10s %7s %7s %6s %8s %10s %7s\n' workload tool median min GB/s peakMB lines ours/peer
row() {  # row WORKLOAD TOOL LINES
    printf '%-44s %-10s %7s %7s %6s %8d %10s' "$1" "$2" "$MED" "$MIN" "$GBS" $((MEM / 1024)) "$3"
}
# A peer command may hold @SRC@ where ripgrep is given the corpus. ripgrep is
# then run both ways its users run it: given the folder, and given the files
# with --no-mmap (with file names it maps each file, which is slow on machines
# where first touches of memory are dear); the faster way is the peer, and its
# name says which won ("rg dir" or "rg nommap").
src_dir() { echo "${1//@SRC@/$CORPUS}"; }
src_files() { echo "${1//@SRC@/--no-mmap ${FILES[*]}}"; }
compare() {  # compare WORKLOAD BYTES OURS_CMD OURS_LINES PEER_NAME PEER_CMD PEER_LINES
    measure "$2" "$3"
    local ours=$MED name=$5
    row "$1" ours "$4"
    echo
    if [[ "$6" == *@SRC@* ]]; then
        measure "$2" "$(src_files "$6")"
        local fmed=$MED fmin=$MIN fmem=$MEM fgbs=$GBS
        measure "$2" "$(src_dir "$6")"
        name="$5 dir"
        if awk -v f="$fmed" -v d="$MED" 'BEGIN {exit !(f < d)}'; then
            MED=$fmed MIN=$fmin MEM=$fmem GBS=$fgbs name="$5 nommap"
        fi
    else
        measure "$2" "$6"
    fi
    row "$1" "$name" "$7"
    awk -v a="$ours" -v b="$MED" 'BEGIN {printf " %7.2f\n", (b > 0 ? a / b : 0)}'
    if [ "$4" != "$7" ]; then
        echo "    (result lines differ by $(( $4 - $7 )): the 4096-byte line cap and empty lines)"
    fi
}

sumcounts() { bash -c "$1" 2>/dev/null | awk -F: '{s += $NF} END {print s + 0}'; }
ours_count() { bash -c "$1" 2>/dev/null | awk '{print $1}'; }

# Both programs are given the corpus folder (ours reads each file's stretches
# on every core either way).
C=$CORPUS

# Regular expressions, read whole (--no-index: the scan, not the index): a
# pattern with a required literal, one without (on the corpus whose column 2
# is char:NAME), and 200 patterns as may terms against rg -f.
[ -f "$CHAR_CORPUS/server_007.log" ] || build/bench/gen_corpus --char-column "$CHAR_CORPUS" "$SIZE_MIB" 8 >&2
RX_CHAR=$CHAR_CORPUS
RX_CHAR_FILES=("$RX_CHAR"/server_*.log)
rx='acc3[0-9]{4}'
ours="$S --no-index --count --regex '$rx' $C"
peer="rg -c '$rx' @SRC@"
compare "regex $rx (count)" "$BYTES" "$ours" "$(ours_count "$ours")" rg "$peer" \
    "$(sumcounts "$(src_dir "$peer")")"
rx='char:[A-Z][a-z]+[0-9]'
ours="$S --no-index --count --regex '\"$rx\"' $RX_CHAR"
peer="rg -c '$rx' --no-mmap ${RX_CHAR_FILES[*]}"
compare "regex $rx, no literal (count)" "$BYTES" "$ours" "$(ours_count "$ours")" rg "$peer" \
    "$(sumcounts "$peer")"
# 200 patterns: names of the corpus, each followed by a digit or a word's end.
RX_PATS=$(mktemp)
cut -f5 "${FILES[0]}" | head -n 300000 | grep -v : | LC_ALL=C sort -u | awk 'length($1) >= 4 {print $1}' \
    | shuf -n 200 --random-source=<(yes) | sed 's/$/([0-9]|\\b)/' > "$RX_PATS"
ours="$S --no-index --count --regex '$(sed 's/.*/"&"/' "$RX_PATS" | paste -sd+)' $C"
peer="rg -c -f $RX_PATS @SRC@"
compare "200 regex may terms (count)" "$BYTES" "$ours" "$(ours_count "$ours")" rg "$peer" \
    "$(sumcounts "$(src_dir "$peer")")"
rm -f "$RX_PATS"
[ "${ROWS:-all}" = regex ] && exit 0

n_ours=$(ours_count "$S --count Ann $C")
n_rg=$(sumcounts "$(src_dir "rg -F -c Ann @SRC@")")
compare "one term (count)" "$BYTES" "$S --count Ann $C" "$n_ours" rg "rg -F -c Ann @SRC@" "$n_rg"
n_grep=$(sumcounts "LC_ALL=C grep -F -c Ann ${FILES[*]}")
compare "one term (count)" "$BYTES" "$S --count Ann $C" "$n_ours" grep "LC_ALL=C grep -F -c Ann ${FILES[*]}" "$n_grep"

n_ours=$(ours_count "$S --count -i Ann $C")
n_rg=$(sumcounts "$(src_dir "rg -F -c -i Ann @SRC@")")
compare "one term -i (count)" "$BYTES" "$S --count -i Ann $C" "$n_ours" rg "rg -F -c -i Ann @SRC@" "$n_rg"

q="1.168.31.169"
n_ours=$(ours_count "$S --count $q $C")
n_rg=$(sumcounts "$(src_dir "rg -F -c $q @SRC@")")
compare "rare term (count)" "$BYTES" "$S --count $q $C" "$n_ours" rg "rg -F -c $q @SRC@" "$n_rg"
peer="rg -F -N --no-filename $q @SRC@"
compare "rare term, printed" "$BYTES" "$S $q $C" "$(lines "$S $q $C")" rg "$peer" \
    "$(lines "$(src_dir "$peer")")"

peer="rg -F -N --no-filename Ann @SRC@"
compare "one term, printed to a pipe" "$BYTES" "$S Ann $C" "$(lines "$S Ann $C")" rg "$peer" \
    "$(lines "$(src_dir "$peer")")"

for cache in memory disk; do
    ours="$S --cache $cache ITEM $C"
    peer="rg -F -N --no-filename ITEM @SRC@"
    compare "frequent term, printed to a pipe ($cache)" "$BYTES" "$ours" "$(lines "$ours")" rg \
        "$peer" "$(lines "$(src_dir "$peer")")"
done

pipeline_rg="rg -F -N --no-filename ITEM @SRC@ | rg -F Ann | rg -F -v drop | cut -f1,3,5 | sort -t '$TAB' -k2,2"
pipeline_grep="LC_ALL=C grep -h -F ITEM ${FILES[*]} | LC_ALL=C grep -F Ann | LC_ALL=C grep -F -v drop | cut -f1,3,5 | LC_ALL=C sort -t '$TAB' -k2,2"
for cache in memory disk; do
    ours="$S --cache $cache 'ITEM&Ann!drop' --columns 0,2,4 --sort 2 $C"
    n_ours=$(lines "$ours")
    compare "must+exclude, 3 columns, sorted ($cache)" "$BYTES" "$ours" "$n_ours" rg-pipe \
        "$pipeline_rg" "$(lines "$(src_dir "$pipeline_rg")")"
done
compare "must+exclude, 3 columns, sorted (disk)" "$BYTES" "$ours" "$n_ours" grep-pipe "$pipeline_grep" "$(lines "$pipeline_grep")"

# Pasted lists: 1,000 player names from the corpus (a fixed choice), as may
# terms, and as exclude terms on the lines of one frequent term.
NAMES=$(mktemp)
cut -f5 "${FILES[0]}" | head -n 3000000 | grep -v : | LC_ALL=C sort | uniq -c | LC_ALL=C sort -k1,1nr -k2,2 \
    | awk 'length($2) >= 4 {print $2}' | head -n 5000 | shuf -n 1000 --random-source=<(yes) > "$NAMES"
ours="$S --count '$(paste -sd+ "$NAMES")' $C"
peer="rg -F -c -f $NAMES @SRC@"
compare "1,000 may terms (count)" "$BYTES" "$ours" "$(ours_count "$ours")" rg "$peer" \
    "$(sumcounts "$(src_dir "$peer")")"
ours="$S --count '&ITEM!$(paste -sd'!' "$NAMES")' $C"
peer="rg -F -N --no-filename ITEM @SRC@ | rg -v -F -c -f $NAMES"
compare "one must term, 1,000 exclude terms (count)" "$BYTES" "$ours" "$(ours_count "$ours")" \
    rg-pipe "$peer" "$(bash -c "$(src_dir "$peer")")"

ours="$S '' --columns 0,2 $C"
peer="cut -f1,3 ${FILES[*]} "
compare "every line, 2 columns" "$BYTES" "$ours" "$(lines "$ours")" cut "$peer" \
    "$(lines "cut -f1,3 ${FILES[*]}")"

# Every line sorted by a column; -s keeps equal keys in file order, as ours does.
peer="cat ${FILES[*]} | cut -f1,3 | LC_ALL=C sort -s -t '$TAB' -k2,2"
n_peer=$(lines "$peer")
for cache in memory disk; do
    ours="$S --cache $cache '' --columns 0,2 --sort 2 $C"
    compare "every line, 2 columns, sorted ($cache)" "$BYTES" "$ours" "$(lines "$ours")" cut-sort \
        "$peer" "$n_peer"
done

# Every line sorted by a column whose keys share their first bytes: column 2
# is "char:NAME" (27,000 names, many of one beginning, each on many lines).
[ -f "$CHAR_CORPUS/server_007.log" ] || build/bench/gen_corpus --char-column "$CHAR_CORPUS" "$SIZE_MIB" 8 >&2
CHAR_FILES=("$CHAR_CORPUS"/server_*.log)
cat "${CHAR_FILES[@]}" > /dev/null
peer="cat ${CHAR_FILES[*]} | cut -f1,3 | LC_ALL=C sort -s -t '$TAB' -k2,2"
n_peer=$(lines "$peer")
for cache in memory disk; do
    ours="$S --cache $cache '' --columns 0,2 --sort 2 $CHAR_CORPUS"
    compare "every line by char:NAME, sorted ($cache)" "$BYTES" "$ours" "$(lines "$ours")" \
        cut-sort "$peer" "$n_peer"
done
# The order checked against the peer's with letter case folded as ours is,
# and without the empty lines, which we leave out.
cmp -s <(bash -c "$ours" 2>/dev/null) \
       <(cat "${CHAR_FILES[@]}" | tr -d '\r' | grep -av '^$' | cut -f1,3 | LC_ALL=C sort -s -f -t "$TAB" -k2,2) \
    && echo "    (same order)" || echo "    (ORDER DIFFERS)"
rb=$(bash -c "$ours" 2>/dev/null | wc -c)
echo "    peak goals: disk cache $(( (64 * 1048576 + 16 * n_peer) / 1048576 )) MiB," \
     "memory cache $(( (rb * 13 / 10 + 16 * n_peer + 64 * 1048576) / 1048576 )) MiB"

# Compressed logs: the corpus gzipped and zstd-compressed, one archive per
# file. Rates are of the uncompressed bytes.
GZ=$CORPUS-gz
ZST=$CORPUS-zst
mkdir -p "$GZ" "$ZST"
for f in "${FILES[@]}"; do
    [ -f "$GZ/${f##*/}.gz" ] || gzip -c "$f" > "$GZ/${f##*/}.gz"
    [ -f "$ZST/${f##*/}.zst" ] || zstd -q -c "$f" > "$ZST/${f##*/}.zst"
done
GZ_FILES=("$GZ"/server_*.log.gz)
ZST_FILES=("$ZST"/server_*.log.zst)
n_ours=$(ours_count "$S --count Ann ${GZ_FILES[*]}")
compare "gzip, one term (count)" "$BYTES" "$S --count Ann ${GZ_FILES[*]}" "$n_ours" \
    rg-z "rg -z -F -c Ann ${GZ_FILES[*]}" "$(sumcounts "rg -z -F -c Ann ${GZ_FILES[*]}")"
compare "gzip, one term (count)" "$BYTES" "$S --count Ann ${GZ_FILES[*]}" "$n_ours" \
    zcat-grep "zcat ${GZ_FILES[*]} | LC_ALL=C grep -F -c Ann" \
    "$(bash -c "zcat ${GZ_FILES[*]} | LC_ALL=C grep -F -c Ann")"
n_ours=$(ours_count "$S --count Ann ${ZST_FILES[*]}")
compare "zstd, one term (count)" "$BYTES" "$S --count Ann ${ZST_FILES[*]}" "$n_ours" \
    rg-z "rg -z -F -c Ann ${ZST_FILES[*]}" "$(sumcounts "rg -z -F -c Ann ${ZST_FILES[*]}")"

# The same corpus compressed with bzip2, xz and lz4 (each tool's default
# level), made once and kept beside it. Each is set against rg -z, which
# starts the format's tool for every file, and against that tool piped into
# grep -c. Goals: <= 0.8 of rg -z, <= 1.0 of the tool and grep.
for kind in bz2:bzip2:bzcat xz:xz:xzcat lz4:lz4:lz4cat; do
    IFS=: read -r ext tool cat_tool <<< "$kind"
    dir=$CORPUS-$ext
    mkdir -p "$dir"
    for f in "${FILES[@]}"; do
        out=$dir/${f##*/}.$ext
        [ -f "$out" ] || { $tool -q -c < "$f" > "$out.tmp" && mv "$out.tmp" "$out"; }
    done
    CFILES=("$dir"/server_*.log."$ext")
    n_ours=$(ours_count "$S --count Ann ${CFILES[*]}")
    compare "$tool, one term (count)" "$BYTES" "$S --count Ann ${CFILES[*]}" "$n_ours" \
        rg-z "rg -z -F -c Ann ${CFILES[*]}" "$(sumcounts "rg -z -F -c Ann ${CFILES[*]}")"
    compare "$tool, one term (count)" "$BYTES" "$S --count Ann ${CFILES[*]}" "$n_ours" \
        "$cat_tool-grep" "$cat_tool ${CFILES[*]} | LC_ALL=C grep -F -c Ann" \
        "$(bash -c "$cat_tool ${CFILES[*]} | LC_ALL=C grep -F -c Ann")"
done

# A stream printed whole: 290 MB of the corpus as one gzip file, and on
# standard input. A stream's lines leave the run as they are found, so its
# peak stays that of a plain file; its time is set beside the plain file's
# plus the decompression alone.
P290=$GZ/first290.log
if [ ! -f "$P290.gz" ]; then
    # head ends the pipe early, so cat's SIGPIPE is expected here.
    (cat "${FILES[@]}" || true) | head -c 304087040 > "$P290.tmp"  # its cut last line goes next
    sed -i '$d' "$P290.tmp" && mv "$P290.tmp" "$P290" && gzip -c "$P290" > "$P290.gz"
fi
P290_BYTES=$(wc -c < "$P290")
n290=$(lines "$S '' $P290")
measure "$P290_BYTES" "$S '' $P290"
plain290=$MED
row "290 MB every line printed, plain file" ours "$n290"; echo
measure "$P290_BYTES" "zcat $P290.gz"
zcat290=$MED
row "290 MB gzip, decompression alone" zcat "$n290"; echo
measure "$P290_BYTES" "$S '' $P290.gz"
row "290 MB gzip every line printed" ours "$n290"
awk -v a="$MED" -v p="$plain290" -v z="$zcat290" \
    'BEGIN {printf " %7.2f  (of plain + zcat; goal <= 1.1, peak <= 96 MB)\n", a / (p + z)}'
measure "$P290_BYTES" "cat $P290 | $S '' -"
row "290 MB on standard input every line printed" ours "$n290"
awk -v a="$MED" -v p="$plain290" 'BEGIN {printf " %7.2f  (of the plain file)\n", a / p}'

ours="$S -r Ann $TREE"
peer="rg -F -N --no-filename Ann $TREE"
compare "tree of 2,000 files, -r" "$TREE_BYTES" "$ours" "$(lines "$ours")" rg "$peer" "$(lines "$peer")"

# Counts by column over every line; the result lines are the distinct values.
ours="$S '' --count-by 2 $C"
peer="cut -f3 ${FILES[*]} | LC_ALL=C sort | uniq -c | LC_ALL=C sort -rn"
compare "every line, counts of column 2" "$BYTES" "$ours" "$(lines "$ours")" sort-uniq "$peer" \
    "$(lines "$peer")"
# The check leaves out what the peer counts and we do not: the CR of a CR LF
# line end (cut keeps it when column 2 is the last) and empty lines.
check="cat ${FILES[*]} | tr -d '\r' | LC_ALL=C awk -F '$TAB' 'length(\$0) > 0 {print \$3}'"
check+=" | LC_ALL=C sort | uniq -c | sed -E 's/^ *([0-9]+) /\1\t/'"
if [ "$(bash -c "$ours" 2>/dev/null | LC_ALL=C sort)" = "$(bash -c "$check" | LC_ALL=C sort)" ]; then
    echo "    (same values and counts, CR and empty lines left out of the peer's)"
else
    echo "    (VALUES OR COUNTS DIFFER)"
fi

# The biggest coin transfers first: column 5 is "amount:N", so the peer's key
# starts at the field's 8th character; -s keeps equal amounts in file order,
# as ours does. The order is checked on the files read one after another.
ours="$S COIN --sort 5:num:desc ${FILES[*]}"
peer="rg -F -N --no-filename COIN @SRC@ | LC_ALL=C sort -s -t '$TAB' -k6.8,6nr"
compare "coin lines, sorted by amount (numbers, desc)" "$BYTES" "$ours" "$(lines "$ours")" \
    rg-sort "$peer" "$(lines "$(src_dir "$peer")")"
if cmp -s <(bash -c "$ours" 2>/dev/null) \
       <(cat "${FILES[@]}" | rg -F -N COIN | LC_ALL=C sort -s -t "$TAB" -k6.8,6nr | tr -d '\r'); then
    echo "    (same order)"
else
    echo "    (ORDER DIFFERS)"
fi
rm -f "$NAMES"

# Time per GiB as the corpus grows (same generator, same request).
echo
echo "scaling: --count Ann, seconds per GiB (rg at its best beside it)"
measure 1 "true"
START=$MED
echo "  (starting any program, with the shell and pipe around it, takes $START s here;"
echo "   'less start' is the time per GiB without it)"
for size in 128 1024 4096; do
    dir=$PWD/bench/corpus/scale-$size
    [ "$size" = 1024 ] && dir=$CORPUS
    [ -f "$dir/server_007.log" ] || build/bench/gen_corpus "$dir" "$size" 8 >&2
    sfiles=("$dir"/server_*.log)
    # Each file written anew, so that every size is read from page cache in
    # the same state (files read back after eviction come in smaller pieces,
    # which costs any reader a third more time).
    for f in "${sfiles[@]}"; do cp "$f" "$f.new" && mv "$f.new" "$f"; done
    cat "${sfiles[@]}" > /dev/null
    sbytes=$((size * 1048576))
    measure "$sbytes" "$S --count Ann $dir"
    ours=$MED
    measure "$sbytes" "rg -F -c Ann $dir"
    d=$MED
    measure "$sbytes" "rg --no-mmap -F -c Ann ${sfiles[*]}"
    awk -v s="$size" -v o="$ours" -v d="$d" -v f="$MED" -v st="$START" 'BEGIN {
        g = s / 1024; r = (f < d ? f : d)
        printf "  %5d MiB: ours %.3f s (%.3f s/GiB, less start %.3f)   rg %.3f s (%.3f s/GiB, less start %.3f, %s)\n",
               s, o, o / g, (o - st) / g, r, r / g, (r - st) / g, (f < d ? "nommap" : "dir")}'
done

# Code pages: a 512 MiB Windows-1251 log (the sample repeated) searched with
# -E auto (the term put into the file's page, lines printed as UTF-8) against
# the same search without -E (the same lines, printed as the log holds them).
CP_LOG=${CP_LOG:-$PWD/bench/corpus/cp1251/chat.log}
if [ ! -f "$CP_LOG" ]; then
    mkdir -p "$(dirname "$CP_LOG")"
    for _ in $(seq 64); do cat samples/chat_cp1251.log; done > "$CP_LOG.part"
    for _ in $(seq 128); do cat "$CP_LOG.part"; done > "$CP_LOG"
    rm -f "$CP_LOG.part"
fi
CP_BYTES=$(wc -c < "$CP_LOG")
cat "$CP_LOG" > /dev/null
for q in "'\"ищу группу\"'" "''"; do
    ours="$S -E auto $q --columns 0,5 $CP_LOG"
    peer="$S $q --columns 0,5 $CP_LOG"
    compare "1251 log, -E auto, term $q" "$CP_BYTES" "$ours" "$(lines "$ours")" "no -E" "$peer" \
        "$(lines "$peer")"
done

# Times: every line counted per hour, against cutting the hour and counting
# with sort | uniq -c; one hour of the frequent term, against the same search
# without a range filtered by awk on the time.
ours="$S --timeline 1h '' $C"
peer="cat ${FILES[*]} | cut -c1-13 | LC_ALL=C sort | uniq -c"
compare "timeline of every line, 1h buckets" "$BYTES" "$ours" "$(lines "$ours")" sort-uniq "$peer" \
    "$(lines "$peer")"
# An hour read whole, then through the files' indexes (their spans' times).
peer="$S ITEM $C | awk -F'\t' '\$1 >= \"2026-03-14 06:00\" && \$1 < \"2026-03-14 07:00\"'"
ours="$S --no-index --since '2026-03-14 06:00' --until '2026-03-14 07:00' ITEM $C"
compare "one hour of the frequent term, no index" "$BYTES" "$ours" "$(lines "$ours")" "no range+awk" \
    "$peer" "$(lines "$peer")"
$S --index "$C" > /dev/null 2>&1
ours="$S --since '2026-03-14 06:00' --until '2026-03-14 07:00' ITEM $C"
compare "one hour of the frequent term, indexed" "$BYTES" "$ours" "$(lines "$ours")" "no range+awk" \
    "$peer" "$(lines "$peer")"

echo
echo "single thread (TALLYROOK_THREADS=1) against read()+memchr line counting:"
measure "$BYTES" "build/bench/readcount ${FILES[*]}"; base=$MED
row "read+memchr, count lines" readcount "$(build/bench/readcount "${FILES[@]}")"; echo
measure "$BYTES" "TALLYROOK_THREADS=1 $S --count '' ${FILES[*]}"
row "every line counted, one thread" ours "$(ours_count "$S --count '' ${FILES[*]}")"
awk -v a="$MED" -v b="$base" 'BEGIN {printf "   speed %.0f%% of read+memchr\n", (a > 0 ? 100 * b / a : 0)}'
measure "$BYTES" "TALLYROOK_THREADS=1 $S --count Ann ${FILES[*]}"
row "one term, one thread" ours "$(ours_count "$S --count Ann ${FILES[*]}")"
echo

echo
echo "memory: result bytes of the frequent-term run"
rb=$($S --cache memory ITEM "${FILES[@]}" | wc -c)
echo "  result bytes $((rb / 1048576)) MiB; goal with cache in memory: <= $(( (rb * 13 / 10 + 32 * 1048576) / 1048576 )) MiB;" \
     "cache on disk: < 64 MiB (see peakMB above)"
measure "$BYTES" "$S --cache memory --no-stream ITEM ${FILES[*]} "
echo "  frequent term held in memory until the end (--no-stream): peak $((MEM / 1024)) MiB, median $MED s"
measure "$BYTES" "$S --cache disk --no-stream ITEM ${FILES[*]} "
echo "  frequent term through the temporary file (--no-stream): peak $((MEM / 1024)) MiB, median $MED s"
