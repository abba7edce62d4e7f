#!/usr/bin/env bash
# Sets up, builds and shows the program at work. Until the window lands this
# is the command-line search over the bundled sample logs; any arguments are
# passed to tallyrook-search instead of the demonstration searches.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >&2
bin=build/src/tallyrook-search
if [ $# -gt 0 ]; then
    exec "$bin" "$@"
fi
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
