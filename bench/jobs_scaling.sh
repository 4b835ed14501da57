#!/usr/bin/env bash
# How zurn's speed grows with --jobs: one tree of 20000 documents (the
# comparison corpus of bench/compare.sh, ten times over), scanned with
# --jobs 1 and --jobs <cores> in turn (1 N 1 N ...), medians and their ratio,
# the core count and the load average, and the peak memory of --jobs 8.
#
#   bench/jobs_scaling.sh            (RUNS=3 by default; not part of ./test.sh)
#
# Environment: BUILD_DIR (default build), SAMPLES (the sample documents,
# default ../shared/corpus beside the repository), WORK (default
# BUILD_DIR/jobs_scaling), RUNS, JOBS (default: the cores this process may use).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build}
samples=${SAMPLES:-$repo/../shared/corpus}
work=${WORK:-$build/jobs_scaling}
runs=${RUNS:-3}
cores=$(nproc)
jobs=${JOBS:-$cores}
copies=10

say() { printf '%s\n' "$*"; }
median() { sort -g | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
now() { date +%s.%N; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target zurn zurn-db zurn-samples >/dev/null

# The tree: built once, deterministic.
if [ ! -f "$work/tree.done" ]; then
  rm -rf "$work"
  mkdir -p "$work"
  "$build/bin/zurn-samples" "$work/built" >/dev/null
  python3 "$repo/bench/make_compare_corpus.py" "$repo/data/signatures.txt" "$samples" "$work/compare" \
    "$work/built" >"$work/compare.txt"
  mkdir -p "$work/tree"
  for ((c = 0; c < copies; c++)); do
    cp -r "$work/compare/corpus" "$work/tree/$(printf 'T%02d' "$c")"
  done
  touch "$work/tree.done"
fi
"$build/bin/zurn-db" build "$work/compare/list.txt" -o "$work/PXDRV1.OXD" >/dev/null
files=$(find "$work/tree" -type f | wc -l)
say "tree:      $files files, $(du -sm "$work/tree" | cut -f1) MB ($copies copies of: $(cat "$work/compare.txt"))"
say "machine:   $cores cores, load average before $(load)"

# One timed run with N jobs: wall seconds on stdout, its output in $work/out.N.
timed() {
  local n=$1 start end status=0
  start=$(now)
  /usr/bin/time -v -o "$work/time.$n" "$build/bin/zurn" --jobs "$n" --database "$work/PXDRV1.OXD" \
    "$work/tree" >"$work/out.$n" 2>&1 || status=$?
  end=$(now)
  if [ "$status" -gt 1 ]; then
    say "failed ($status): zurn --jobs $n" >&2
    tail -5 "$work/out.$n" >&2
    return 1
  fi
  awk -v s="$start" -v e="$end" 'BEGIN {printf "%.3f\n", e - s}'
}
cpu_secs() { awk -F: '/User time|System time/ {s += $2} END {printf "%.2f\n", s}' "$work/time.$1"; }
peak_kb() { awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}' "$work/time.$1"; }

timed 1 >/dev/null  # warms the page cache
: >"$work/secs.1"
: >"$work/secs.$jobs"
for ((i = 1; i <= runs; i++)); do
  timed 1 >>"$work/secs.1"
  timed "$jobs" >>"$work/secs.$jobs"
done
# The same lines, but for the time the run took.
if ! cmp -s <(grep -v '^Time ' "$work/out.1") <(grep -v '^Time ' "$work/out.$jobs"); then
  say "DIFFERENT OUTPUT: --jobs 1 and --jobs $jobs (see $work/out.1 and $work/out.$jobs)"
  exit 1
fi
one=$(median <"$work/secs.1")
many=$(median <"$work/secs.$jobs")
say "--jobs 1:  median ${one} s wall, $(cpu_secs 1) s CPU (last run), $(awk -v n="$files" -v s="$one" 'BEGIN {printf "%.0f", n / s}') files/s"
say "--jobs $jobs:  median ${many} s wall, $(cpu_secs "$jobs") s CPU (last run), $(awk -v n="$files" -v s="$many" 'BEGIN {printf "%.0f", n / s}') files/s"
say "speed-up:  $(awk -v a="$one" -v b="$many" 'BEGIN {printf "%.2f", a / b}') x with $jobs jobs (target on an idle machine: at least $(awk -v c="$cores" 'BEGIN {printf "%.1f", 0.6 * c}') x = 0.6 x $cores cores)"
# Each round's own ratio (its --jobs 1 run against the --jobs N run right after
# it): a drift in the machine's speed between rounds cancels out.
rounds=$(paste "$work/secs.1" "$work/secs.$jobs" | awk '{printf "%.2f\n", $1 / $2}' | sort -g | tr '\n' ' ')
say "           per round: $rounds(median $(paste "$work/secs.1" "$work/secs.$jobs" | awk '{print $1 / $2}' | median | awk '{printf "%.2f", $1}') x)"
say "           same output with 1 and $jobs jobs ($(grep -E '^(Files scanned|Infected)' "$work/out.1" | tr -s ' \n' ' '))"
if [ "$jobs" != 8 ]; then timed 8 >/dev/null; fi
say "memory:    peak $(peak_kb 8) kB with --jobs 8 (target: at most 32 MB = 32768 kB); $(peak_kb 1) kB with --jobs 1"
say "load average after: $(load)"
