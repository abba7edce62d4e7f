#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ and runs every test there; any
# report of either sanitizer, leaks included, fails the run.
#
# The Qt window code is built and tested the same way (the Qt libraries
# themselves are not instrumented, and their tests run clean on the offscreen
# platform); TALLYROOK_WITH_UI=0 leaves it out, as for scripts/setup.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
ui=${TALLYROOK_WITH_UI:-1}
TALLYROOK_WITH_UI=$ui scripts/setup.sh
dir=${ASAN_BUILD_DIR:-build-asan}
start=$(date +%s)
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLYROOK_SANITIZE=ON \
    -DTALLYROOK_BUILD_UI="$([ "$ui" = 1 ] && echo ON || echo OFF)" >/dev/null
cmake --build "$dir" -j "$(nproc)"
built=$(date +%s)
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:detect_invalid_pointer_pairs=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
end=$(date +%s)
echo "sanitize: build $((built - start)) s, tests $((end - built)) s, all clean"
