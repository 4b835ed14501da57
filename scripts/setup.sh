#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, when they are missing.
# Idempotent and non-interactive; safe to run on every build. Extra package
# names given as arguments are added (scripts/test-deb.sh: debhelper lintian).
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-dev pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  qt6-base-dev libgl-dev libcli11-dev
  python3 python3-olefile faketime
  groff-base dpkg-dev
  python3-distributed python3-dask
  zlib1g-dev libxml2-dev
  libarchive-dev libgmime-3.0-dev 7zip gcab
  libzip-dev
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
