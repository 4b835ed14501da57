#!/usr/bin/env bash
# Time of one scan by the desktop window (offscreen, wzurn-scan-driver) against
# zurn over the same generated tree, "Only viruses" and "Full report", in one
# run; prints the median seconds and the GUI/CLI ratios. Both are timed over
# the same span: the whole process, from its start to its exit after the last
# result (bench/timed_run.py), so the window's start-up counts as zurn's does.
# The runs are interleaved; the load average is printed with the figures.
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

# Wall seconds of one whole process (exit status 1, a virus found, is fine).
timed_once() {
  local wall status
  read -r wall _ _ status < <(python3 "$repo/bench/timed_run.py" "$work/last.out" -- "$@")
  [ "$status" -ge 0 ] && [ "$status" -le 1 ] || { echo "$1 failed ($status)" >&2; return 1; }
  echo "$wall"
}
cli_once() { timed_once "$zurn" --mode scan "$@" "$tree"; }
gui_once() { QT_QPA_PLATFORM=offscreen timed_once "$driver" "$tree" "$@"; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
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
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
