#!/usr/bin/env bash
# Builds the fuzz targets and fuzzes for a while:
#   fuzz/run.sh SECONDS [check|remove|vba|containers|zip] [WORKERS]
# Seeds: the builder's documents, the shared corpus and the kept findings
# (vba: the builder's dir streams and sources, the corpus's module sources and
# the findings kept in fuzz/regressions-vba; containers: the builder's
# containers, the shared corpus and real containers behind the byte of each
# reader that recognises them, and the findings in fuzz/regressions-containers).
# Each mode works in build-fuzz/run-MODE: the corpus grows in corpus/, the
# workers log to fuzz-N.log, crashes land in findings/ (keep each as a named
# file in fuzz/regressions/).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:?usage: fuzz/run.sh SECONDS [check|remove|vba|containers] [WORKERS]}
mode=${2:-check}
workers=${3:-2}
case "$mode" in
  check|remove) target=${mode}_document_fuzzer; seedFlag=(); kept=fuzz/regressions ;;
  vba) target=vba_project_fuzzer; seedFlag=(--vba); kept=fuzz/regressions-vba ;;
  containers) target=container_readers_fuzzer; seedFlag=(--containers); kept=fuzz/regressions-containers ;;
  zip) target=zip_container_fuzzer; seedFlag=(--zip); kept=fuzz/regressions-zip ;;
  *) echo "mode is check, remove, vba, containers or zip" >&2; exit 2 ;;
esac

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZURN_FUZZ=ON -DZURN_TESTS=OFF -DZURN_GUI=OFF -DZURN_BENCH=OFF >/dev/null
cmake --build build-fuzz --target "$target" make_seeds

work=build-fuzz/run-$mode
extra=()
[ -d ../shared/corpus ] && [ "$mode" != zip ] && extra+=(../shared/corpus)
[ "$mode" = containers ] || [ "$mode" = zip ] && [ -d ../shared/containers ] && extra+=(../shared/containers)
build-fuzz/bin/make_seeds "${seedFlag[@]}" "$work/seeds" "${extra[@]}"
cp "$kept"/* "$work/seeds"/ 2>/dev/null || true
mkdir -p "$work/corpus" "$work/findings"

cd "$work"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "../bin/$target" corpus seeds \
  -max_total_time="$seconds" -jobs="$workers" -workers="$workers" \
  -timeout=5 -rss_limit_mb=2048 -max_len=262144 \
  -artifact_prefix=findings/ -print_final_stats=1
