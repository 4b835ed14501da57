#!/bin/sh
# Time of one check of hostile VBA project layouts (bench/hostile_vba/), with
# the project search on and off: `zurn --jobs 1 --json [--full-report|--no-vba-search] FILE`, each run cut at
# LIMIT seconds (shown as ">LIMIT").
#   bench/hostile_vba.sh [BUILD] [MIB...]      LIMIT=60 by default
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
[ $# -gt 0 ] && shift
sizes=${*:-1 4 16}
limit=${LIMIT:-60}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/make_hostile_vba" "$work" $sizes

run() {  # prints the seconds of one run over $1 with the extra options $2
  start=$(date +%s.%N)
  if timeout "$limit" "$build/bin/zurn" --jobs 1 --json $2 "$1" >"$work/out" 2>&1; then :; else
    [ $? = 124 ] && { echo ">$limit"; return; }
  fi
  end=$(date +%s.%N)
  echo "$start $end" | awk '{printf "%.2f", $2 - $1}'
}

printf '%-14s %10s %14s  %s\n' file "search on" "--no-vba-search" "result (search on)"
for f in $(ls "$work"/*.xls | sort -t- -k1,1 -k2n); do
  on=$(run "$f" --full-report)
  result=$(grep -o '"result": "[a-z_]*"' "$work/out" | head -1 || true)
  off=$(run "$f" --no-vba-search)
  printf '%-14s %10s %14s  %s\n' "$(basename "$f")" "$on" "$off" "$result"
done
