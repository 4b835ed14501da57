#!/usr/bin/env bash
# ThreadSanitizer over the checks that run on several threads: builds the scan
# tests with -fsanitize=thread in build-tsan and runs the tests of the worker
# queue and of parallel scan runs (real engine included). ./test.sh runs it last.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZURN_GUI=OFF -DZURN_BENCH=OFF \
  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build build-tsan -j "${JOBS:-4}" --target scan_tests zurn_database
TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1} build-tsan/bin/scan_tests --gtest_filter='OrderedWorkQueue.*:ParallelScan.*'
