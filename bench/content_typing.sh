#!/usr/bin/env bash
# The cost of telling documents by their content: a tree where most files are
# not documents (text, pictures, archives of other things) and a few are,
# scanned by zurn's default (every file opened, its first bytes looked at)
# and by a name mask that opens only the documents, against the floor of
# reading every byte of the tree. Runs interleaved; medians and ratios.
#
#   bench/content_typing.sh   (RUNS=5, FILES=20000 by default; called by bench/compare.sh)
set -euo pipefail
source "$(dirname "$0")/bench_common.sh"
work=${WORK:-$build/content-typing}
runs=${RUNS:-5}
files=${FILES:-20000}

configure_bench_build
cmake --build "$build" --target zurn read_every_byte zurn-samples >/dev/null

if [ ! -f "$work/tree.done" ]; then
  rm -rf "$work"
  mkdir -p "$work/tree"
  "$build/bin/zurn-samples" "$work/tree/documents" >/dev/null
  python3 - "$work/tree" "$files" <<'PY'
import os, random, sys
root, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(22)
kinds = [(".txt", lambda n: b"meeting notes, line\n" * (n // 20)),
         (".png", lambda n: b"\x89PNG\r\n\x1a\n" + rng.randbytes(n)),
         (".log", lambda n: b"2026-12-15 04:00:00 ok\n" * (n // 23)),
         (".tar", lambda n: rng.randbytes(n))]
for i in range(count):
    ext, make = kinds[i % len(kinds)]
    folder = os.path.join(root, "f%03d" % (i % 200))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "file%05d%s" % (i, ext)), "wb") as f:
        f.write(make(rng.randrange(200, 40000)))
PY
  echo "$files other files and $(find "$work/tree/documents" -type f | wc -l) documents" >"$work/tree.done"
fi

names=(floor content mask)
for name in "${names[@]}"; do : >"$work/$name.runs"; done
"$build/bin/read_every_byte" "$work/tree" >/dev/null  # into the page cache
for ((i = 1; i <= runs; i++)); do
  for name in "${names[@]}"; do
    start=$(now)
    case $name in
      floor) "$build/bin/read_every_byte" "$work/tree" >/dev/null ;;
      content) "$build/bin/zurn" --jobs 1 --quiet "$work/tree" >/dev/null 2>&1 || true ;;
      mask) "$build/bin/zurn" --jobs 1 --quiet --mask '*.?[lo]?' "$work/tree" >/dev/null 2>&1 || true ;;
    esac
    end=$(now)
    awk -v s="$start" -v e="$end" 'BEGIN {printf "%.4f\n", e - s}' >>"$work/$name.runs"
  done
done
echo "tree: $(cat "$work/tree.done"); medians of $runs interleaved runs, one job:"
for name in "${names[@]}"; do printf '  %-8s %8.3f s\n' "$name" "$(median <"$work/$name.runs")"; done
floor=$(median <"$work/floor.runs")
content=$(median <"$work/content.runs")
mask=$(median <"$work/mask.runs")
awk -v c="$content" -v m="$mask" -v f="$floor" 'BEGIN {
  printf "typing by content: %.2f x the name mask, %.2f x reading every byte\n", c / m, c / f }'
