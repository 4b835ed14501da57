#!/usr/bin/env bash
# zurn's start-up with the 1,456-signature database of bench/compare.sh: whole
# processes timed by bench/timed_run.py (spawn to exit, CPU from wait4),
# interleaved with another zurn (ZURN_BASELINE, e.g. one built from an older
# commit) so a change in the machine's load falls on both alike. Two folders:
# an empty one (nothing is searched) and one holding one document with macros
# (its search builds the signature index). Medians and min/max of wall and
# CPU, the ratios of the medians, and the load average before and after.
#
#   bench/startup.sh            (RUNS=21 by default; not part of ./test.sh)
#
# Environment: BUILD_DIR (default build), WORK (default BUILD_DIR/compare, the
# inputs of bench/compare.sh, made once), RUNS, ZURN_BASELINE.
set -euo pipefail
source "$(dirname "$0")/bench_common.sh"
work=${WORK:-$build/compare}
runs=${RUNS:-21}
baseline=${ZURN_BASELINE:-}

configure_bench_build
cmake --build "$build" --target zurn zurn-db zurn-samples >/dev/null
make_bench_corpus "$work"
"$build/bin/zurn-db" build "$work/list.txt" -o "$work/PXDRV1.OXD"
mkdir -p "$work/startup/empty" "$work/startup/one"
document=$(find "$work/built" -name 'macro97.doc' | head -1)
cp "$document" "$work/startup/one/"

names=(zurn)
[ -n "$baseline" ] && names+=(baseline)
rm -f "$work"/startup/*.runs
echo "signatures: $(wc -l <"$work/list.txt"); document: $(basename "$document")"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((i = 1; i <= runs; i++)); do
  for folder in empty one; do
    for name in "${names[@]}"; do
      program=$build/bin/zurn
      [ "$name" = baseline ] && program=$baseline
      read -r wall cpu _ status < <(python3 "$repo/bench/timed_run.py" "$work/startup/$name-$folder.out" -- \
        "$program" --jobs 1 --mode scan --database "$work/PXDRV1.OXD" "$work/startup/$folder")
      if [ "$status" -gt 1 ] || [ "$status" -lt 0 ]; then
        echo "failed ($status): $program on $folder" >&2
        exit 1
      fi
      echo "$wall $cpu" >>"$work/startup/$name-$folder.runs"
    done
  done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

column_median() { awk -v c="$2" '{print $c * 1000}' "$work/startup/$1.runs" | median; }
column_range() {
  awk -v c="$2" '{print $c * 1000}' "$work/startup/$1.runs" | sort -g | awk 'NR == 1 {a = $1} {b = $1} END {printf "%.2f-%.2f", a, b}'
}
echo "medians (min-max) of $runs interleaved runs, milliseconds:"
for folder in empty one; do
  for name in "${names[@]}"; do
    printf '  %-8s %-5s wall %7.2f (%s)  CPU %7.2f (%s)\n' "$name" "$folder" \
      "$(column_median "$name-$folder" 1)" "$(column_range "$name-$folder" 1)" \
      "$(column_median "$name-$folder" 2)" "$(column_range "$name-$folder" 2)"
  done
  if [ -n "$baseline" ]; then
    awk -v a="$(column_median "zurn-$folder" 1)" -v b="$(column_median "baseline-$folder" 1)" \
      -v c="$(column_median "zurn-$folder" 2)" -v d="$(column_median "baseline-$folder" 2)" \
      -v f="$folder" 'BEGIN {printf "  zurn/baseline (%s): wall %.2f x, CPU %.2f x\n", f, a / b, c / d}'
  fi
done
