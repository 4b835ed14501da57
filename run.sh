#!/usr/bin/env bash
# Sets up, builds and runs the main job.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Only what this job runs: the programs, the database and the help file (the
# tests and benchmarks are ./test.sh's).
cmake --build build -j "$(nproc)" --target zurn zurn-db zurn_database zurn-samples wzurn zurn_help

echo "== virus database build/bin/PXDRV1.OXD =="
build/bin/zurn-db list build/bin/PXDRV1.OXD

# Fresh sample documents (a removal run of an earlier session may have cured them).
samples=build/samples
rm -rf "$samples"
echo "== sample documents in $samples =="
build/bin/zurn-samples "$samples"

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]] && [[ -x build/bin/wzurn ]]; then
  echo "== starting the desktop scanner build/bin/wzurn =="
  exec build/bin/wzurn
fi

# Scan only: every file is listed, nothing is changed. Exit status 1 means
# "viruses found", which is what the samples are for.
echo "== build/bin/zurn --full-report $samples =="
status=0
build/bin/zurn --full-report "$samples" || status=$?
if [[ $status -gt 1 ]]; then
  exit "$status"
fi
echo "(zurn exit status $status: 0 no virus, 1 viruses found, 2 error or not checked, 130 interrupted)"
