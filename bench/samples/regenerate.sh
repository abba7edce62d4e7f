#!/usr/bin/env bash
# Rewrites the sample logs in samples/ with the corpus generator.
#   bench/samples/regenerate.sh [GEN_CORPUS [OUT_DIR]]
# GEN_CORPUS defaults to build/bench/gen_corpus, OUT_DIR to samples/ at the
# top of the repository, which holds the logs and nothing else.
# The output is the same on every machine; tests compare it with the files
# kept in git, so run this whenever the generator's output changes.
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
gen="${1:-$top/build/bench/gen_corpus}"
out="${2:-$top/samples}"

"$gen" --kinds=CHAT --eol=crlf --name=chat_cp1251.log "$out" 64K 1 11
"$gen" --eol=crlf --long-every=400 --rare-per-gib=20000 --name=server_mixed.log "$out" 150K 1 13
"$gen" --kinds=ITEM --eol=lf --name=items.log "$out" 80K 1 13
"$gen" --kinds=COIN --eol=crlf --name=coins.log "$out" 40K 1 14
"$gen" --kinds=LOGIN --eol=crlf --rare-per-gib=40000 --name=logins.log "$out" 48K 1 15
"$gen" --start=2026-02-20 --eol=lf --name=server_2026-02-20.log "$out/archive" 60K 1 16
"$gen" --kinds=CHAT --start=2026-02-20 --eol=crlf --name=chat_2026-02-20.log "$out/archive" 32K 1 17
