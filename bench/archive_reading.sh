#!/usr/bin/env bash
# Reading a tree of archives through zurn's container readers against
# libarchive alone, interleaved in one run: prints the median time and peak
# memory of each and their ratio (reader / libarchive).
#   bench/archive_reading.sh [ROUNDS]
# The tree is made from the sample documents (../shared/corpus): tar, tar.gz,
# tar.bz2, tar.xz, tar.zst and 7z archives of it, a tar.gz holding a tar.xz,
# and each document gzipped on its own. Both follow archives inside archives;
# the reader reads a member in full only when it may be a document (and drops
# the rest of a compressed one under its limits), libarchive alone reads every
# member's data into memory.
set -euo pipefail
source "$(dirname "$0")/bench_common.sh"
rounds=${1:-5}

configure_bench_build
cmake --build "$build" --target archive_read_figures >/dev/null
tool=$build/bin/archive_read_figures

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree
mkdir -p "$tree/single" "$work/src"
cp -r "$samples"/. "$work/src/"
tar -C "$work/src" -cf "$tree/corpus.tar" .
tar -C "$work/src" -czf "$tree/corpus.tar.gz" .
tar -C "$work/src" -cjf "$tree/corpus.tar.bz2" .
tar -C "$work/src" -cJf "$tree/corpus.tar.xz" .
tar -C "$work/src" --zstd -cf "$tree/corpus.tar.zst" .
(cd "$work/src" && 7zz a -t7z "$tree/corpus.7z" . >/dev/null)
tar -C "$tree" -czf "$tree/nested.tar.gz" corpus.tar.xz
i=0
while IFS= read -r -d '' f; do
  i=$((i + 1))
  gzip -c "$f" >"$tree/single/$i.gz"
done < <(find "$work/src" -type f -print0)
mapfile -t files < <(find "$tree" -type f | sort)
echo "tree: ${#files[@]} archives, $(du -sh "$tree" | cut -f1)"

run() {  # prints "seconds peak-KiB" of one run
  /usr/bin/time -f "%e %M" -o "$work/time" "$tool" "$1" "${files[@]}" >"$work/out.$1"
  cat "$work/time"
}
for ((r = 0; r < rounds; r++)); do
  run reader >>"$work/reader.times"
  run libarchive >>"$work/libarchive.times"
done
for mode in reader libarchive; do
  echo "$mode: $(cat "$work/out.$mode"); median $(cut -d' ' -f1 "$work/$mode.times" | median) s," \
    "peak $(cut -d' ' -f2 "$work/$mode.times" | median) KiB"
done
reader=$(cut -d' ' -f1 "$work/reader.times" | median)
alone=$(cut -d' ' -f1 "$work/libarchive.times" | median)
echo "$reader $alone" | awk '{ if ($2 > 0) printf "ratio reader / libarchive alone: %.2f\n", $1 / $2 }'
