#!/usr/bin/env bash
# Builds the window-free core and its tests with ThreadSanitizer in
# build-tsan/ and runs them: the scan pipeline, the merge and the tab-bound
# runs share state between threads. clang is used (installed with apt-get when
# missing): GCC 12's ThreadSanitizer runtime cannot map its shadow memory on
# recent kernels and crashes at start.
set -euo pipefail
cd "$(dirname "$0")/.."
TALLYROOK_WITH_UI=0 scripts/setup.sh clang-14 libclang-rt-14-dev
dir=${TSAN_BUILD_DIR:-build-tsan}
CC=clang-14 CXX=clang++-14 cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread \
    -DTALLYROOK_BUILD_UI=OFF >/dev/null
cmake --build "$dir" --target core_tests
TSAN_OPTIONS=halt_on_error=1 "$dir/tests/core_tests" --gtest_brief=1
echo "tsan: all clean"
