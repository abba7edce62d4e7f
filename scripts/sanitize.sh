#!/usr/bin/env bash
# Builds the window-free core, the command-line search and the core tests with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ and runs the
# core tests there; any report of either sanitizer fails the run.
#
# The Qt window program is left out (TALLYROOK_BUILD_UI=OFF): the Qt libraries
# are not built with the sanitizers, and what they allocate and keep until the
# process ends shows up as leaks that are none of ours.
set -euo pipefail
cd "$(dirname "$0")/.."
TALLYROOK_WITH_UI=0 scripts/setup.sh
dir=${ASAN_BUILD_DIR:-build-asan}
start=$(date +%s)
if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTALLYROOK_SANITIZE=ON -DTALLYROOK_BUILD_UI=OFF
fi
cmake --build "$dir" -j "$(nproc)"
built=$(date +%s)
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:detect_invalid_pointer_pairs=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
end=$(date +%s)
echo "sanitize: build $((built - start)) s, tests $((end - built)) s, all clean"
