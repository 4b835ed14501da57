#!/usr/bin/env bash
# Side-by-side speed of zurn and clamscan on one corpus, one thread each,
# against the floor: a plain loop that reads every byte of the same tree
# (bench/read_every_byte.cpp: open, read 64 KiB until end of file, close).
# Then a damaged file of random bytes (real data, not a sparse file) read by
# the floor and checked by zurn, and the Google Benchmarks of the signature
# search and the whole-file pass. The runs are interleaved (floor, zurn,
# [baseline], clamscan, then zurn, [baseline], clamscan, floor, ...: each
# round starts one further along) so a change in the machine's load, and the
# slowness after clamscan's long run, fall on all of them alike; medians and min/max of wall and CPU time
# (user + system) and the ratios of the medians are printed, with the load
# average before and after. Every side is timed as a whole process, start-up
# included, by bench/timed_run.py (spawn to exit, CPU from wait4).
#
#   bench/compare.sh            (RUNS=5 by default; not part of ./test.sh)
#
# Environment: BUILD_DIR (default build), SAMPLES (the sample documents,
# default ../shared/corpus beside the repository), WORK (default
# BUILD_DIR/compare), RUNS, ZURN_BASELINE (another zurn program, e.g. one
# built from an older commit, timed in the same rounds), DAMAGED_GIB (size of
# the damaged file, default 2; it needs that much free disk space in WORK and
# is kept there for the next run; 0 skips it).
# ZURN_OPTIONS (zurn options, default --jobs 1; e.g. --no-vba-search for the classic
# checks alone). DAMAGED_ONLY=1 times the damaged file alone: no tree, no
# clamscan, no Google Benchmarks (the tree is still generated once, for its
# signatures).
set -euo pipefail
source "$(dirname "$0")/bench_common.sh"
work=${WORK:-$build/compare}
runs=${RUNS:-5}
baseline=${ZURN_BASELINE:-}
damaged_gib=${DAMAGED_GIB:-2}
damaged_only=${DAMAGED_ONLY:-0}
# One job by default: the targets compare one zurn thread with the floor and clamscan.
read -r -a zurn_options <<<"${ZURN_OPTIONS:---jobs 1}"

say() { printf '%s\n' "$*"; }

configure_bench_build
cmake --build "$build" >/dev/null

# clamscan from Debian, installed once.
if [ "$damaged_only" != 1 ] && ! command -v clamscan >/dev/null; then
  say "installing clamav"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends clamav >/dev/null
fi

make_bench_corpus "$work"
"$build/bin/zurn-db" build "$work/list.txt" -o "$work/PXDRV1.OXD"
files=$(find "$work/corpus" -type f | wc -l)
say "$(cat "$work/corpus.done")"
say "signatures: $(wc -l <"$work/list.txt")"

# One timed run, appended to $work/NAME.runs as "wall cpu peak_kB"; exit
# status 0 or 1 (virus found) is fine.
timed() {
  local name=$1; shift
  local log="$work/$name.out" wall cpu peak status
  read -r wall cpu peak status < <(python3 "$repo/bench/timed_run.py" "$log" -- "$@")
  if [ "$status" -gt 1 ] || [ "$status" -lt 0 ]; then
    say "failed ($status): $*" >&2
    tail -5 "$log" >&2
    return 1
  fi
  echo "$wall $cpu $peak" >>"$work/$name.runs"
}
column_median() { awk -v c="$2" '{print $c}' "$work/$1.runs" | median; }
column_range() { awk -v c="$2" '{print $c}' "$work/$1.runs" | sort -g | awk 'NR == 1 {a = $1} {b = $1} END {printf "%.3f-%.3f", a, b}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf (b > 0 ? "%.2f" : "n/a"), (b > 0 ? a / b : 0)}'; }

db=(--database "$work/PXDRV1.OXD")
if [ "$damaged_only" != 1 ]; then
names=(floor)
[ -x "$build/bin/zurn" ] && names+=(zurn)
[ -n "$baseline" ] && names+=(baseline)
names+=(clamscan)
rm -f "$work"/*.runs
say "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for name in "${names[@]}"; do : >"$work/$name.runs"; done

"$build/bin/read_every_byte" "$work/corpus" >/dev/null  # into the page cache
# Each round starts one side further along, so that every side follows each
# other side (clamscan's long run above all, after which the machine is
# slower for a while) equally often.
for ((i = 1; i <= runs; i++)); do
  for ((k = 0; k < ${#names[@]}; k++)); do
    name=${names[(i + k) % ${#names[@]}]}
    case $name in
      floor) timed floor "$build/bin/read_every_byte" "$work/corpus" ;;
      zurn) timed zurn "$build/bin/zurn" "${zurn_options[@]}" --mode scan "${db[@]}" "$work/corpus" ;;
      baseline) timed baseline "$baseline" "${zurn_options[@]}" --mode scan "${db[@]}" "$work/corpus" ;;
      clamscan) timed clamscan clamscan --disable-cache --no-summary -r -d "$work/LIST.ndb" "$work/corpus" ;;
    esac
  done
done

say "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
say "medians (min-max) of $runs interleaved runs over $files files:"
printf '  %-9s %9s %13s %9s %13s %11s %11s\n' "" "wall s" "" "CPU s" "" "files/s" "peak kB"
for name in "${names[@]}"; do
  wall=$(column_median "$name" 1)
  printf '  %-9s %9.3f %13s %9.3f %13s %11.1f %11.0f\n' "$name" "$wall" "($(column_range "$name" 1))" \
    "$(column_median "$name" 2)" "($(column_range "$name" 2))" \
    "$(awk -v n="$files" -v s="$wall" 'BEGIN {print (s > 0 ? n / s : 0)}')" "$(column_median "$name" 3)"
done
floor_wall=$(column_median floor 1)
floor_cpu=$(column_median floor 2)
clam_wall=$(column_median clamscan 1)
clam_cpu=$(column_median clamscan 2)
for name in zurn baseline; do
  [ -s "$work/$name.runs" ] 2>/dev/null || continue
  wall=$(column_median "$name" 1)
  cpu=$(column_median "$name" 2)
  say "$name/floor:    wall $(ratio "$wall" "$floor_wall") x, CPU $(ratio "$cpu" "$floor_cpu") x (target for zurn: wall and CPU at most 2 x)"
  say "clamscan/$name: wall $(ratio "$clam_wall" "$wall") x, CPU $(ratio "$clam_cpu" "$cpu") x (target for zurn: above 100 x)"
done
if [ -n "$baseline" ]; then
  say "baseline/zurn: wall $(ratio "$(column_median baseline 1)" "$(column_median zurn 1)") x, CPU $(ratio "$(column_median baseline 2)" "$(column_median zurn 2)") x"
fi
if [ -s "$work/zurn.out" ]; then
  # zurn looks for signatures in macro code (and in the raw bytes of a file
  # whose structure is broken); clamscan anywhere in a file. So clamscan also
  # reports the copies whose signature was put into ordinary document bytes.
  say "infected:  zurn $(awk -F: '/^Infected/ {gsub(/ /, "", $2); print $2}' "$work/zurn.out"), clamscan $(grep -c 'FOUND$' "$work/clamscan.out" || true)"
fi
fi

# A damaged multi-GiB file of random bytes behind a compound header without a
# FAT, so the check falls back to searching every byte. Written once (real
# data, not a hole) and kept; the floor reads it in the same rounds.
if [ "$damaged_gib" -gt 0 ] && [ -x "$build/bin/zurn" ]; then
  damaged=$work/damaged/BROKEN.DOC
  damaged_bytes=$((damaged_gib << 30))
  if [ "$(stat -c %s "$damaged" 2>/dev/null || echo 0)" != "$damaged_bytes" ]; then
    say "writing a ${damaged_gib} GiB damaged file of random bytes (needs ${damaged_gib} GiB of disk)"
    mkdir -p "$work/damaged"
    python3 - "$damaged" "$damaged_bytes" <<'PY'
import os, sys
header = bytearray(512)
header[0:8] = bytes.fromhex("D0CF11E0A1B11AE1")
header[0x1A:0x20] = bytes.fromhex("0300FEFF0900")  # version 3, little-endian, 512-byte sectors; no FAT
total = int(sys.argv[2])
with open(sys.argv[1] + ".part", "wb") as f:
    f.write(header)
    written = len(header)
    while written < total:
        piece = os.urandom(min(16 << 20, total - written))
        f.write(piece)
        written += len(piece)
os.rename(sys.argv[1] + ".part", sys.argv[1])
PY
  fi
  damaged_names=(floor zurn)
  [ -n "$baseline" ] && damaged_names+=(baseline)
  for name in "${damaged_names[@]}"; do : >"$work/damaged-$name.runs"; done
  say "load average before the damaged file: $(cut -d' ' -f1-3 /proc/loadavg)"
  "$build/bin/read_every_byte" "$damaged" >/dev/null  # into the page cache
  for ((i = 1; i <= runs; i++)); do
    for name in "${damaged_names[@]}"; do
      case $name in
        floor) timed damaged-floor "$build/bin/read_every_byte" "$damaged" ;;
        zurn) timed damaged-zurn "$build/bin/zurn" "${zurn_options[@]}" --mode scan "${db[@]}" "$damaged" ;;
        baseline) timed damaged-baseline "$baseline" "${zurn_options[@]}" --mode scan "${db[@]}" "$damaged" ;;
      esac
    done
  done
  say "damaged ${damaged_gib} GiB file of random bytes, medians (min-max) of $runs interleaved runs:"
  for name in "${damaged_names[@]}"; do
    wall=$(column_median "damaged-$name" 1)
    say "  $name: wall ${wall} s ($(column_range "damaged-$name" 1)), CPU $(column_median "damaged-$name" 2) s," \
      "$(awk -v b="$damaged_bytes" -v s="$wall" 'BEGIN {printf "%.2f", (s > 0 ? b / s / 1e9 : 0)}') GB/s"
  done
  say "load average after the damaged file: $(cut -d' ' -f1-3 /proc/loadavg)"
  floor_wall=$(column_median damaged-floor 1)
  for name in zurn baseline; do
    [ -s "$work/damaged-$name.runs" ] 2>/dev/null || continue
    say "damaged $name/floor: wall $(ratio "$(column_median "damaged-$name" 1)" "$floor_wall") x," \
      "CPU $(ratio "$(column_median "damaged-$name" 2)" "$(column_median damaged-floor 2)") x" \
      "(target for zurn: wall at most 1.25 x and 3 GB/s; the pass reads and looks on two threads)"
  done
fi

[ "$damaged_only" = 1 ] && exit 0
say ""
say "Google Benchmarks (1456 records; targets: search at most 5 us, whole-file pass at least 500 MB/s in memory, 1 GB/s from the page cache):"
ZURN_BENCH_CORPUS="$work/corpus" ZURN_BENCH_DATABASE="$work/PXDRV1.OXD" \
  "$build/bin/zurn_bench" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true \
  --benchmark_filter='BM_SearchSignatures|BM_BuildSignatureIndex|BM_FirstLook|BM_ScanWholeFile|BM_WholeFilePass|BM_CheckOverCorpus|BM_VbaProjectSearchOverCorpus|BM_DecompressModuleSources'

say ""
say "Typing files by content on a tree of mostly other files:"
# A folder of its own: content_typing.sh starts by removing a WORK that is not its tree.
WORK=$work/content-typing RUNS=$runs "$repo/bench/content_typing.sh"
