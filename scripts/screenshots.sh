#!/usr/bin/env bash
# Renders the main window in each state and every dialog (options and virus list included) to
# build/screenshots/*.png. Then shows the program's main window on a virtual X screen with a window
# manager, at 1024x768 with scale 2 and at 1920x1080 with scale 1, and takes the whole screen in the
# idle, scanning, finished and virus-found states: build/screenshots/screen-WxH-scaleS/*.png.
# Xvfb and openbox are installed for this script when missing; nothing else needs them.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target wzurn-screens zurn_help
QT_QPA_PLATFORM=offscreen build/bin/wzurn-screens build/screenshots

missing=()
command -v Xvfb >/dev/null || missing+=(xvfb)
command -v openbox >/dev/null || missing+=(openbox)
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap cleanup EXIT
for screen in "1024x768 2" "1920x1080 1"; do
  read -r size scale <<<"$screen"
  displayfile=$(mktemp)
  # A free display number, told by the server once it listens.
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$displayfile" 2>/dev/null &
  xvfb=$!
  pids+=("$xvfb")
  for _ in $(seq 50); do [ -s "$displayfile" ] && break; sleep 0.1; done
  display=":$(head -n1 "$displayfile")"
  rm -f "$displayfile"
  DISPLAY=$display openbox >/dev/null 2>&1 &
  wm=$!
  pids+=("$wm")
  sleep 1
  DISPLAY=$display QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale \
    build/bin/wzurn-screens --screen "build/screenshots/screen-${size}-scale${scale}"
  kill "$wm" "$xvfb" 2>/dev/null || true
  wait "$wm" "$xvfb" 2>/dev/null || true
done
