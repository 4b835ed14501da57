#!/usr/bin/env bash
# Builds the Debian package with CPack, installs it with apt-get as a user
# would, and uses the installed programs. It installs a system package, so it
# is meant for a machine of its own (a fresh container or VM) and run by hand;
# REMOVE=1 removes the package again at the end.
#   scripts/test-deb.sh            (as root, or with sudo available)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build-deb}
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
fail() { echo "test-deb: $*" >&2; exit 1; }

"$root/scripts/setup.sh"
# An existing build folder (BUILD=...) is packaged as it is configured.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZURN_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j"${JOBS:-4}"
rm -f "$build"/zurn_*.deb
(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/zurn_*.deb)
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"

export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get install -y "$deb"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for program in zurn zurn-db daygate wzurn; do
  [ "$(command -v "$program")" = "/usr/bin/$program" ] || fail "$program is not /usr/bin/$program"
  "$program" --version
done
[ -f /usr/share/zurn/PXDRV1.OXD ] || fail "no database in /usr/share/zurn"
man -w zurn >/dev/null || fail "man zurn"
zurn-db list /usr/share/zurn/PXDRV1.OXD >/dev/null
"$build/bin/zurn-samples" "$work/samples" >/dev/null
status=0
zurn "$work/samples" || status=$?
[ "$status" = 1 ] || fail "zurn over the samples: exit $status (1 expected)"
echo "test-deb: $deb installed and working"

if [ "${REMOVE:-0}" = 1 ]; then
  "${sudo_cmd[@]}" apt-get remove -y zurn
fi
