#!/usr/bin/env bash
# ThreadSanitizer over the checks that run on several threads: builds the scan
# and engine tests with -fsanitize=thread in build-tsan and runs the tests of
# the worker queue, of parallel scan runs (real engine included) and of the
# whole-file pass that reads ahead on a second thread. ./test.sh runs it last.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZURN_GUI=OFF -DZURN_BENCH=OFF \
  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build build-tsan -j "${JOBS:-4}" --target scan_tests engine_tests zurn_database
TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1} build-tsan/bin/scan_tests --gtest_filter='OrderedWorkQueue.*:ParallelScan.*'
TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1} build-tsan/bin/engine_tests \
  --gtest_filter='ReadAhead.*:WholeFileScan*:SignatureSearchDifferential.IndexesBuiltOnFirstUse*'
