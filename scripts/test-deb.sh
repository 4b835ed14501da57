#!/usr/bin/env bash
# Builds the Debian packages zurn and zurn-gui with dpkg-buildpackage from a
# copy of the sources, checks them with lintian (no errors allowed), installs
# the zurn package alone with apt-get and scans as a user who is not root, then
# adds zurn-gui, and finally purges both and checks that nothing is left. It
# installs and removes system packages, so it is meant for a machine of its own
# (a fresh container or VM) and run by hand:
#   scripts/test-deb.sh            (as root, or with sudo available)
# The packages stay in BUILD (default build-deb/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build-deb}
jobs=${JOBS:-$(nproc)}
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
fail() { echo "test-deb: $*" >&2; exit 1; }

"$root/scripts/setup.sh" debhelper lintian

# dpkg-buildpackage writes beside the source tree: build from a copy in $build.
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
grep -q "project(zurn VERSION $version " "$root/CMakeLists.txt" \
  || fail "debian/changelog ($version) and CMakeLists.txt name different versions"
src=$build/zurn-$version
rm -rf "$src" "$build"/*.deb "$build"/*.ddeb "$build"/*.changes "$build"/*.buildinfo
mkdir -p "$src"
tar -C "$root" --exclude=./.git --exclude='./build*' -cf - . | tar -C "$src" -xf -
(cd "$src" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -b -us -uc >"$build/dpkg-buildpackage.log" 2>&1) \
  || { tail -40 "$build/dpkg-buildpackage.log"; fail "dpkg-buildpackage failed (log: $build/dpkg-buildpackage.log)"; }
arch=$(dpkg --print-architecture)
cli_deb=$build/zurn_${version}_$arch.deb
gui_deb=$build/zurn-gui_${version}_$arch.deb
[ -f "$cli_deb" ] && [ -f "$gui_deb" ] || fail "no zurn and zurn-gui packages in $build"

# Errors fail the run; the remaining tags are printed.
echo "== lintian"
lintian --fail-on error --display-info "$cli_deb" "$gui_deb" || fail "lintian reports errors"

# The package contents as Debian wants them.
dpkg-deb -f "$gui_deb" Depends | grep -q "zurn (= $version)" || fail "zurn-gui does not depend on zurn (= $version)"
! dpkg-deb -f "$cli_deb" Depends | grep -qi "qt" || fail "zurn depends on Qt: $(dpkg-deb -f "$cli_deb" Depends)"
cli_files=$(dpkg-deb -c "$cli_deb")
for file in usr/share/man/man1/zurn.1.gz usr/share/man/man1/zurn-db.1.gz usr/share/man/man1/daygate.1.gz \
            usr/share/doc/zurn/copyright usr/share/doc/zurn/changelog.gz \
            usr/share/bash-completion/completions/zurn-db etc/zurn/scan-folders \
            usr/lib/systemd/system/zurn-scan.timer usr/lib/zurn/zurn-archive.so usr/lib/zurn/zurn-mail.so \
            usr/lib/zurn/zurn-zip.so usr/lib/zurn/zurn-xml.so; do
  grep -q " \./$file$" <<<"$cli_files" || fail "zurn has no /$file"
done
unpacked=$build/unpacked
rm -rf "$unpacked"
dpkg-deb -x "$cli_deb" "$unpacked"
dpkg-deb -x "$gui_deb" "$unpacked"
# Stripped, and built with the hardening flags: PIE, full relro (relro and
# bindnow), the stack protector, and fortified functions where a program calls
# one that has a fortified form (daygate and zurn-db call none).
for program in zurn zurn-db daygate wzurn; do
  elf=$unpacked/usr/bin/$program
  # Whole outputs first: grep -q ending a pipe early would fail the pipe.
  headers=$(readelf -W -h -l -d -S "$elf")
  symbols=$(readelf -W --dyn-syms "$elf")
  ! grep -q '\.symtab\|\.debug_info' <<<"$headers" || fail "$program is not stripped"
  grep -q 'Type:.*DYN' <<<"$headers" || fail "$program is not position independent"
  grep -q GNU_RELRO <<<"$headers" || fail "$program has no relro segment"
  grep -q 'BIND_NOW\|FLAGS_1.*NOW' <<<"$headers" || fail "$program is not linked with bindnow"
  grep -q __stack_chk_fail <<<"$symbols" || fail "$program has no stack protector"
  case $program in
    zurn | wzurn) grep -q '__[a-z_]*_chk' <<<"$symbols" || fail "$program calls no fortified function" ;;
  esac
done
echo "test-deb: stripped, hardened binaries"

export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get purge -y -qq zurn-gui zurn >/dev/null 2>&1 || true

# The terminal package alone: no Qt, and a user who is not root scans with it.
"${sudo_cmd[@]}" apt-get install -y -qq "$cli_deb" >/dev/null
[ ! -e /usr/bin/wzurn ] || fail "wzurn installed with the zurn package"
for program in zurn zurn-db daygate; do
  [ "$(command -v "$program")" = "/usr/bin/$program" ] || fail "$program is not /usr/bin/$program"
  "$program" --version >/dev/null
done
! ldd /usr/bin/zurn | grep -qi qt || fail "zurn links Qt"
[ -f /usr/share/zurn/PXDRV1.OXD ] || fail "no database in /usr/share/zurn"
man -w zurn >/dev/null || fail "man zurn"
[ ! -e /etc/systemd/system/timers.target.wants/zurn-scan.timer ] || fail "the weekly scan is enabled on install"
if command -v systemd-analyze >/dev/null; then
  systemd-analyze verify /usr/lib/systemd/system/zurn-scan.service /usr/lib/systemd/system/zurn-scan.timer \
    || fail "systemd-analyze verify"
fi

# Sample documents from the repository's own generator.
cmake -S "$root" -B "$build/samples-build" -G Ninja -DZURN_GUI=OFF -DZURN_BENCH=OFF >/dev/null
cmake --build "$build/samples-build" -j"$jobs" --target zurn-samples zurn_database >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
"$build/samples-build/bin/zurn-samples" "$work/samples" >/dev/null
chmod -R a+rX "$work/samples"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(runuser -u nobody --)
fi
status=0
"${as_user[@]}" zurn "$work/samples" >"$work/scan.txt" || status=$?
[ "$status" = 1 ] || fail "zurn over the samples as $("${as_user[@]}" id -un): exit $status (1 expected)"
grep -q infected "$work/scan.txt" || fail "no infected file listed: $(cat "$work/scan.txt")"
# The archive reader's module, loaded from /usr/lib/zurn: a compressed infected sample is found.
infected=$(awk -F'\t' '$2 == "infected" {print $1; exit}' "$work/scan.txt")
[ -f "$infected" ] || fail "no infected sample named in: $(cat "$work/scan.txt")"
gzip -c "$infected" >"$work/report.doc.gz" && chmod a+r "$work/report.doc.gz"
status=0
"${as_user[@]}" zurn "$work/report.doc.gz" >"$work/gz.txt" || status=$?
[ "$status" = 1 ] && grep -q infected "$work/gz.txt" || fail "zurn over a gzip file: exit $status: $(cat "$work/gz.txt")"

# The weekly scan's script, with its folder list and log given by the environment.
mkdir "$work/scan" && chmod 777 "$work/scan"
printf '# a comment\n\n%s\n' "$work/samples" >"$work/scan/folders"
status=0
"${as_user[@]}" env ZURN_SCAN_FOLDERS="$work/scan/folders" ZURN_SCAN_LOG="$work/scan/scan.log" \
  /usr/libexec/zurn/zurn-scan >"$work/scan/journal" || status=$?
[ "$status" = 0 ] || fail "zurn-scan with viruses found: exit $status (0 expected): $(cat "$work/scan/journal")"
grep -q "viruses found" "$work/scan/journal" || fail "zurn-scan does not say that viruses were found"
grep -q "^== .* zurn-scan: $work/samples" "$work/scan/scan.log" && grep -q infected "$work/scan/scan.log" \
  || fail "zurn-scan log: $(cat "$work/scan/scan.log")"
echo /no/such/folder >>"$work/scan/folders"
status=0
"${as_user[@]}" env ZURN_SCAN_FOLDERS="$work/scan/folders" ZURN_SCAN_LOG="$work/scan/scan.log" \
  /usr/libexec/zurn/zurn-scan >"$work/scan/journal" || status=$?
[ "$status" = 2 ] || fail "zurn-scan with a missing folder: exit $status (2 expected)"
[ "$(grep -c '^== .* zurn-scan:' "$work/scan/scan.log")" = 2 ] || fail "zurn-scan does not append to its log"
echo "test-deb: zurn alone installed and used as $("${as_user[@]}" id -un)"

# The desktop package on top.
"${sudo_cmd[@]}" apt-get install -y -qq "$gui_deb" >/dev/null
[ "$(wzurn --version)" = "wzurn $version" ] || fail "wzurn --version: $(wzurn --version)"
[ -f /usr/share/zurn/ZURN.HLP ] || fail "no help file in /usr/share/zurn"

# The weekly scan as the service runs it, so that its log exists; then purge.
printf '%s\n' "$work/samples" | "${sudo_cmd[@]}" tee -a /etc/zurn/scan-folders >/dev/null
"${sudo_cmd[@]}" mkdir -p /var/log/zurn
"${sudo_cmd[@]}" /usr/libexec/zurn/zurn-scan >/dev/null || fail "zurn-scan as the service runs it"
"${sudo_cmd[@]}" test -s /var/log/zurn/scan.log || fail "no /var/log/zurn/scan.log"
"${sudo_cmd[@]}" apt-get purge -y -qq zurn-gui zurn >/dev/null
for left in /etc/zurn /etc/logrotate.d/zurn /var/log/zurn /usr/share/zurn /usr/libexec/zurn /usr/lib/zurn /usr/share/doc/zurn \
            /usr/share/doc/zurn-gui /usr/lib/systemd/system/zurn-scan.timer /usr/bin/ZURNW.INI /usr/bin/ZURNW.LOG; do
  [ ! -e "$left" ] || fail "$left is left after purge"
done
! dpkg-query -W zurn zurn-gui 2>/dev/null | grep -q . || fail "a package is still known to dpkg after purge"
echo "test-deb: $cli_deb and $gui_deb built, installed, used and purged"
