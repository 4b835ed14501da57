#!/usr/bin/env bash
# Sets up, builds and runs the main job.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"

echo "== virus database build/bin/PXDRV1.OXD =="
build/bin/zurn-db list build/bin/PXDRV1.OXD

# Scan a folder of sample documents in scan-only mode (nothing is changed).
if [[ -x build/bin/zurn ]]; then
  samples=build/samples
  mkdir -p "$samples"
  printf 'DOC-less text, not a compound file\n' > "$samples/notes.doc"
  echo "== zurn --full-report $samples =="
  build/bin/zurn --full-report "$samples" || true
else
  echo "zurn is not built yet: the engine's document check and removers are still missing"
fi
