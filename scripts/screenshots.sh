#!/usr/bin/env bash
# Builds, then drives the main window under Xvfb over the sample logs and
# saves screenshots: at start, after a search, after a sort, with the
# Cyrillic chat log, maximised, and each dialog.
#   scripts/screenshots.sh [OUT-FOLDER]      (default: build/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >&2
out=${1:-build/screenshots}
mkdir -p "$out"
xvfb-run -a -s "-screen 0 1280x800x24" build/bench/ui/mainwindow_shots "$out/window" samples
