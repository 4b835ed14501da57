#!/usr/bin/env bash
# Renders the main window in each state and every dialog (options and virus list included) to build/screenshots/*.png.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target wzurn-screens zurn_help
QT_QPA_PLATFORM=offscreen build/bin/wzurn-screens build/screenshots
