#!/bin/sh
# How the walk's time grows with the number of subdirectories: scans folders
# holding 2000, 4000 and 8000 empty subdirectories and one holding 4000 small
# files, and prints each time and the ratio of 4000 subdirectories to 4000
# files (about 1 when no folder is listed more than once).
#   bench/walk_scaling.sh [ZURN] [COUNTS...]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
zurn=${1:-$here/build/bin/zurn}
[ $# -gt 0 ] && shift
counts=${*:-2000 4000 8000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seconds() {  # runs zurn over $1, prints the elapsed seconds
  start=$(date +%s.%N)
  "$zurn" "$1" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  echo "$start $end" | awk '{printf "%.2f", $2 - $1}'
}

for n in $counts; do
  mkdir -p "$work/dirs$n"
  (cd "$work/dirs$n" && seq -f "d%05g" 1 "$n" | xargs mkdir)
  t=$(seconds "$work/dirs$n")
  [ "$n" = 4000 ] && dirs=$t
  echo "subdirectories $n: $t s"
done
mkdir -p "$work/files"
(cd "$work/files" && seq -f "f%05g.doc" 1 4000 | xargs touch)
files=$(seconds "$work/files")
echo "files 4000: $files s"
if [ -n "${dirs:-}" ]; then
  echo "$dirs $files" | awk '{ if ($2 > 0) printf "ratio 4000 subdirectories / 4000 files: %.1f\n", $1 / $2 }'
fi
