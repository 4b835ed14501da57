#!/usr/bin/env bash
# Redraws the banner and the icon into app/resources (the PNGs are committed).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target wzurn-draw-artwork
QT_QPA_PLATFORM=offscreen build/bin/wzurn-draw-artwork app/resources
