#!/usr/bin/env bash
# Time of one scan in the desktop window (offscreen, wzurn-scan-driver) against
# zurn over the same generated tree, "Only viruses" and "Full report", in one
# run; prints the median seconds and the GUI/CLI ratios.
#
#   bench/gui_vs_cli.sh         (RUNS=3 by default; not part of ./test.sh)
#
# Environment: BUILD_DIR (default build), SAMPLES (the sample documents,
# default ../shared/corpus beside the repository), WORK (default
# BUILD_DIR/gui_vs_cli), RUNS; ZURN and GUI_DRIVER name other builds of the
# two programs (an older commit's, for a before/after figure).
set -euo pipefail
source "$(dirname "$0")/bench_common.sh"
work=${WORK:-$build/gui_vs_cli}
runs=${RUNS:-3}
zurn=${ZURN:-$build/bin/zurn}
driver=${GUI_DRIVER:-$build/bin/wzurn-scan-driver}

configure_bench_build
cmake --build "$build" --target zurn wzurn-scan-driver zurn-samples zurn_database >/dev/null

# The tree: the side-by-side benchmark's 2000 documents plus the built samples.
make_bench_corpus "$work"
[ -d "$work/corpus/built" ] || cp -r "$work/built" "$work/corpus/built"
tree="$work/corpus"
echo "files: $(find "$tree" -type f | wc -l)"

# Wall seconds of the zurn scan (exit status 1, a virus found, is fine).
cli_once() {
  local start end status=0
  start=$(now)
  "$zurn" --mode scan "$@" "$tree" >/dev/null 2>&1 || status=$?
  end=$(now)
  [ "$status" -le 1 ] || { echo "zurn failed ($status)" >&2; return 1; }
  awk -v s="$start" -v e="$end" 'BEGIN {printf "%.3f\n", e - s}'
}
# Seconds of the scan inside the window, as the driver measures it.
# (Older builds wrote their bells to the standard output: only the digits count.)
gui_once() { QT_QPA_PLATFORM=offscreen "$driver" "$tree" "$@" 2>/dev/null | tr -cd '0-9.\n' | tail -1; }

for kind in only full; do
  flag=()
  [ "$kind" = full ] && flag=(--full-report)
  : >"$work/cli.$kind"
  : >"$work/gui.$kind"
  for ((i = 1; i <= runs; i++)); do
    cli_once "${flag[@]}" >>"$work/cli.$kind"
    gui_once "${flag[@]}" >>"$work/gui.$kind"
  done
  cli=$(median <"$work/cli.$kind")
  gui=$(median <"$work/gui.$kind")
  label=$([ "$kind" = full ] && echo "Full report" || echo "Only viruses")
  awk -v l="$label" -v c="$cli" -v g="$gui" \
    'BEGIN {printf "%-13s zurn %.3f s  wzurn %.3f s  ratio %.2f\n", l, c, g, g / c}'
done
