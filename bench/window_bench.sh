#!/usr/bin/env bash
# The main window's figures on the generated 1 GiB corpus (offscreen), with
# the cache in memory and on the hard drive, next to ripgrep printing the
# same lines to a pipe in the same run. Medians of RUNS runs.
#   bench/window_bench.sh [TERM]        (default ITEM, about 3.4 M lines)
#   CORPUS=/dev/shm/corpus/1g bench/window_bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${RUNS:-3}
TERM_=${1:-ITEM}
CORPUS=${CORPUS:-$PWD/bench/corpus/1g}
scripts/setup.sh ripgrep time >&2
scripts/build.sh >&2
[ -f "$CORPUS/server_007.log" ] || build/bench/gen_corpus "$CORPUS" 1024 8 >&2
export QT_QPA_PLATFORM=offscreen
export TALLYROOK_TEMP_DIR=${TMPDIR:-/tmp}
cat "$CORPUS"/*.log > /dev/null

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

rg_times=()
for _ in $(seq "$RUNS"); do
    rg_times+=("$( { /usr/bin/time -f %e bash -c "rg -F -N --no-filename $TERM_ $CORPUS | cat > /dev/null"; } 2>&1 | tail -n 1)")
done
rg_med=$(printf '%s\n' "${rg_times[@]}" | median)
result_mb=$(( $(build/src/tallyrook-search "$TERM_" "$CORPUS" 2>/dev/null | wc -c) / 1048576 ))
echo "term $TERM_; result $result_mb MiB; rg -F to a pipe: median $rg_med s"
for cache in memory disk; do
    out=$(mktemp)
    for _ in $(seq "$RUNS"); do
        build/bench/ui/mainwindow_bench "$CORPUS" "$TERM_" "$cache" 2>/dev/null >> "$out"
    done
    echo "cache $cache:"
    for key in lines show_to_first_lines_s show_to_ready_s longest_event_gap_ms longest_event_gap_ends_s peak_rss_mb \
        rss_after_run_mb rss_after_save_mb rss_after_find_mb counts_s timeline_s refine_to_ready_s refined_lines \
        tab_switch_ms_median tab_switch_ms_worst \
        preset_change_ms_median preset_change_ms_worst scroll_ms_median scroll_ms_worst page_down_ms_median \
        page_down_ms_worst; do
        printf '  %-26s %s\n' "$key" "$(awk -v k="$key" '$1 == k {print $2}' "$out" | median)"
    done
    first=$(awk '$1 == "show_to_first_lines_s" {print $2}' "$out" | median)
    ready=$(awk '$1 == "show_to_ready_s" {print $2}' "$out" | median)
    awk -v a="$first" -v b="$rg_med" 'BEGIN {printf "  %-26s %.2f\n", "first lines / rg", a / b}'
    awk -v a="$ready" -v b="$rg_med" 'BEGIN {printf "  %-26s %.2f\n", "ready / rg", a / b}'
    rm -f "$out"
done
