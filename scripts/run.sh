#!/usr/bin/env bash
# Sets up, builds and opens the window program on the sample logs. With no
# display to open it on, it shows the command-line search at work on them
# instead. Arguments: paths to open in the window instead of samples/.
set -euo pipefail
cd "$(dirname "$0")/.."
# Just the programs it runs: the tests and benchmarks wait for scripts/test.sh.
BUILD_TARGETS="tallyrook tallyrook-search" scripts/build.sh >&2
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x build/src/tallyrook ]; then
    if [ $# -gt 0 ]; then exec build/src/tallyrook "$@"; fi
    exec build/src/tallyrook samples
fi
echo "run.sh: no display to open the window on; the command-line search instead:" >&2
bin=build/src/tallyrook-search
demo() {
    echo
    echo "\$ tallyrook-search $*"
    "$bin" "$@" | head -n 8 || true
}
logs=(samples/*.log samples/archive/*.log)
demo 'ITEM&drop!bot' "${logs[@]}" --columns 0,2,4,5 --sort 4:desc
demo -i 'ann' "${logs[@]}" --columns 0,2,3 --count
demo '1.168.31.169' "${logs[@]}" --columns 0,2,3,4
demo '&COIN' samples/coins.log --sort 5:desc --columns 0,3,4,5
demo '' samples/archive -r --columns 0,2 --count
