#!/usr/bin/env bash
# Side-by-side speed of zurn and clamscan on one corpus, one thread each, plus
# the Google Benchmarks of the signature search and the whole-file pass.
#
#   bench/compare.sh            (RUNS=5 by default; not part of ./test.sh)
#
# Environment: BUILD_DIR (default build), SAMPLES (the sample documents,
# default ../shared/corpus beside the repository), WORK (default
# BUILD_DIR/compare), RUNS, ZURN_OPTIONS (more zurn options, e.g.
# --no-vba-search for the classic checks alone).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build}
samples=${SAMPLES:-$repo/../shared/corpus}
work=${WORK:-$build/compare}
runs=${RUNS:-5}
read -r -a zurn_options <<<"${ZURN_OPTIONS:-}"

say() { printf '%s\n' "$*"; }
median() { sort -g | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
now() { date +%s.%N; }

# The build: benchmarks on, optimised.
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZURN_BENCH=ON
fi
cmake --build "$build" >/dev/null

# clamscan from Debian, installed once.
if ! command -v clamscan >/dev/null; then
  say "installing clamav"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends clamav >/dev/null
fi

# The inputs: built once, deterministic.
if [ ! -f "$work/corpus.done" ]; then
  rm -rf "$work"
  mkdir -p "$work"
  "$build/bin/zurn-samples" "$work/built" >/dev/null
  python3 "$repo/bench/make_compare_corpus.py" "$repo/data/signatures.txt" "$samples" "$work" \
    "$work/built" >"$work/corpus.done"
fi
"$build/bin/zurn-db" build "$work/list.txt" -o "$work/PXDRV1.OXD"
files=$(find "$work/corpus" -type f | wc -l)
say "$(cat "$work/corpus.done")"
say "signatures: $(wc -l <"$work/list.txt")"

# One timed run: wall seconds on stdout; exit status 0 or 1 (virus found) is fine.
timed() {
  local log=$1; shift
  local start end status=0
  start=$(now)
  /usr/bin/time -v -o "$log.time" "$@" >"$log" 2>&1 || status=$?
  end=$(now)
  if [ "$status" -gt 1 ]; then
    say "failed ($status): $*" >&2
    tail -5 "$log" >&2
    return 1
  fi
  awk -v s="$start" -v e="$end" 'BEGIN {printf "%.3f\n", e - s}'
}
peak_kb() { awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}' "$1.time"; }

zurn_rate=""
if [ -x "$build/bin/zurn" ]; then
  : >"$work/zurn.secs"
  : >"$work/zurn.peak"
  for ((i = 1; i <= runs; i++)); do
    timed "$work/zurn.out" "$build/bin/zurn" "${zurn_options[@]}" --mode scan --database "$work/PXDRV1.OXD" "$work/corpus" >>"$work/zurn.secs"
    peak_kb "$work/zurn.out" >>"$work/zurn.peak"
  done
  zurn_secs=$(median <"$work/zurn.secs")
  zurn_rate=$(awk -v n="$files" -v s="$zurn_secs" 'BEGIN {printf "%.1f", n / s}')
  say "zurn ${zurn_options[*]}:"
  say "zurn:      median ${zurn_secs} s, ${zurn_rate} files/s, peak memory $(sort -n "$work/zurn.peak" | tail -1) kB (of $runs runs)"
else
  say "zurn:      $build/bin/zurn is not built yet; skipped (the whole-file benchmark below stands in)"
fi

: >"$work/clam.secs"
for ((i = 1; i <= runs; i++)); do
  timed "$work/clam.out" clamscan --disable-cache --no-summary -r -d "$work/LIST.ndb" "$work/corpus" >>"$work/clam.secs"
done
clam_secs=$(median <"$work/clam.secs")
clam_rate=$(awk -v n="$files" -v s="$clam_secs" 'BEGIN {printf "%.1f", n / s}')
say "clamscan:  median ${clam_secs} s, ${clam_rate} files/s (of $runs runs)"
if [ -n "$zurn_rate" ]; then
  say "ratio:     $(awk -v a="$zurn_rate" -v b="$clam_rate" 'BEGIN {printf "%.1f", a / b}') x (target: at least 10 x)"
  # zurn looks for signatures in macro code (and in the raw bytes of a file
  # whose structure is broken); clamscan anywhere in a file. So clamscan also
  # reports the copies whose signature was put into ordinary document bytes.
  say "infected:  zurn $(awk -F: '/^Infected/ {gsub(/ /, "", $2); print $2}' "$work/zurn.out"), clamscan $(grep -c 'FOUND$' "$work/clam.out" || true)"
fi

say ""
say "Google Benchmarks (1456 records; targets: search at most 5 us, whole-file pass at least 500 MB/s):"
ZURN_BENCH_CORPUS="$work/corpus" ZURN_BENCH_DATABASE="$work/PXDRV1.OXD" \
  "$build/bin/zurn_bench" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true \
  --benchmark_filter='BM_SearchSignatures|BM_ScanWholeFile|BM_WholeFilePassOverCorpus'
