#!/usr/bin/env bash
# Builds the fuzz targets and fuzzes for a while:
#   fuzz/run.sh SECONDS [check|remove|vba|containers|containers-KIND|archive|mail|zip] [WORKERS]
# Seeds: the builder's documents, the shared corpus and the kept findings
# (vba: the builder's dir streams and sources, the corpus's module sources and
# the findings kept in fuzz/regressions-vba; containers: the builder's
# containers, the shared corpus and real containers behind the byte of each
# reader that recognises them, and the findings in fuzz/regressions-containers;
# archive and mail: archives and messages made by the test builders, and the
# findings kept in fuzz/regressions-archive and fuzz/regressions-mail).
# Each mode works in build-fuzz/run-MODE: the corpus grows in corpus/, the
# workers log to fuzz-N.log, crashes land in findings/ (keep each as a named
# file in fuzz/regressions/).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:?usage: fuzz/run.sh SECONDS [check|remove|vba|containers|containers-KIND|archive|mail|zip] [WORKERS]}
mode=${2:-check}
workers=${3:-2}
reader=
case "$mode" in
  containers-?*) reader=${mode#containers-} ;;
esac
case "$mode" in
  check|remove) target=${mode}_document_fuzzer; seedFlag=(); kept=fuzz/regressions ;;
  vba) target=vba_project_fuzzer; seedFlag=(--vba); kept=fuzz/regressions-vba ;;
  containers|containers-?*) target=container_readers_fuzzer; seedFlag=(--containers); kept=fuzz/regressions-containers ;;
  zip) target=zip_container_fuzzer; seedFlag=(--zip); kept=fuzz/regressions-zip ;;
  archive|mail) target=${mode}_reader_fuzzer; kept=fuzz/regressions-$mode ;;
  *) echo "mode is check, remove, vba, containers, containers-KIND, archive, mail or zip" >&2; exit 2 ;;
esac

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZURN_FUZZ=ON -DZURN_TESTS=OFF -DZURN_GUI=OFF -DZURN_BENCH=OFF >/dev/null
work=build-fuzz/run-$mode
case "$mode" in
  archive|mail)
    cmake --build build-fuzz --target "$target" make_archive_mail_seeds
    build-fuzz/bin/make_archive_mail_seeds "$mode" "$work/seeds"
    ;;
  *)
    cmake --build build-fuzz --target "$target" make_seeds
    extra=()
    [ -d ../shared/corpus ] && [ "$mode" != zip ] && extra+=(../shared/corpus)
    [ "$target" = container_readers_fuzzer ] || [ "$mode" = zip ] && [ -d ../shared/containers ] &&
      extra+=(../shared/containers)
    build-fuzz/bin/make_seeds "${seedFlag[@]}" "$work/seeds" "${extra[@]}"
    ;;
esac
if [ -n "$reader" ]; then
  # Only the seeds made for this reader (named containers-KIND-... or ..._KIND).
  find "$work/seeds" -type f ! -name "containers-$reader-*" ! -name "*_$reader" -delete
  export ZURN_FUZZ_READER=$reader
fi
cp "$kept"/* "$work/seeds"/ 2>/dev/null || true
mkdir -p "$work/corpus" "$work/findings"

cd "$work"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "../bin/$target" corpus seeds \
  -max_total_time="$seconds" -jobs="$workers" -workers="$workers" \
  -timeout=5 -rss_limit_mb=2048 -max_len=262144 \
  -artifact_prefix=findings/ -print_final_stats=1
