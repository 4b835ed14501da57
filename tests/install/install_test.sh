#!/usr/bin/env bash
# Installs a build into a temporary prefix with `cmake --install` and uses the
# installed programs as a user would: versions, man pages, bash completion,
# the database found from the install prefix, --database winning, and a copy
# of zurn without a database saying which file it missed.
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "install failed"; }

for f in bin/zurn bin/zurn-db bin/daygate share/zurn/PXDRV1.OXD \
         share/man/man1/zurn.1 share/man/man1/zurn-db.1 share/man/man1/daygate.1 \
         share/bash-completion/completions/zurn share/bash-completion/completions/zurn-db \
         share/doc/zurn/json-lines.md libexec/zurn/zurn-scan etc/zurn/scan-folders lib/zurn/zurn-mail.so lib/zurn/zurn-archive.so \
         lib/zurn/zurn-zip.so lib/zurn/zurn-xml.so; do
  [ -e "$prefix/$f" ] || fail "$f not installed"
done
if [ -x "$build/bin/wzurn" ]; then
  for f in bin/wzurn share/zurn/ZURN.HLP share/man/man1/wzurn.1 share/applications/wzurn.desktop \
           share/icons/hicolor/32x32/apps/wzurn.png; do
    [ -e "$prefix/$f" ] || fail "$f not installed"
  done
  [ "$("$prefix/bin/wzurn" --version)" = "wzurn $("$build/bin/zurn" --version | cut -d' ' -f2)" ] || fail "wzurn --version"
  if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$prefix/share/applications/wzurn.desktop"; fi
fi
[ ! -e "$prefix/bin/PXDRV1.OXD" ] || fail "the database must not lie next to the installed programs"

# Versions, and man pages that format without a warning.
version=$("$prefix/bin/zurn" --version)
[[ "$version" =~ ^zurn\ [0-9]+\.[0-9]+ ]] || fail "zurn --version: $version"
for page in "$prefix"/share/man/man1/*.1; do
  ! grep -q '@ZURN_VERSION@' "$page" || fail "$page: version not filled in"
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "$page: $warnings"
done
groff -man -Tascii -P-cbou "$prefix/share/man/man1/zurn.1" 2>/dev/null | grep -q 'EXIT STATUS' || fail "zurn.1 has no EXIT STATUS"

# The installed zurn finds its database in the prefix.
samples=$work/samples
"$build/bin/zurn-samples" "$samples" >/dev/null
status=0
"$prefix/bin/zurn" --json "$samples" >"$work/scan.json" || status=$?
[ "$status" = 1 ] || fail "installed zurn over the samples: exit $status"
head -1 "$work/scan.json" | grep -q "\"path\": \"$prefix/bin/../share/zurn/PXDRV1.OXD\"\|\"path\": \"$prefix/share/zurn/PXDRV1.OXD\"" \
  || fail "database not taken from the prefix: $(head -1 "$work/scan.json")"

# The installed zurn loads its reader modules: an infected document attached
# to a mail, compressed, or in a zip, is found in it.
infected=$(grep -m1 '"result": "infected"' "$work/scan.json" | sed 's/.*"path": "\([^"]*\)".*/\1/')
[ -f "$infected" ] || fail "no infected sample to attach"
{
  printf 'From: a@example.org\nTo: b@example.org\nSubject: report\nMIME-Version: 1.0\n'
  printf 'Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\nsee attached\n'
  printf -- '--b\nContent-Type: application/msword\nContent-Transfer-Encoding: base64\n'
  printf 'Content-Disposition: attachment; filename=report.doc\n\n'
  base64 "$infected"
  printf -- '--b--\n'
} >"$work/mail.eml"
status=0
"$prefix/bin/zurn" --json "$work/mail.eml" >"$work/mail.json" || status=$?
[ "$status" = 1 ] && grep -q '"inner": "report.doc"' "$work/mail.json" || fail "installed zurn over a mail: exit $status, $(cat "$work/mail.json")"
gzip -c "$infected" >"$work/report.doc.gz"
status=0
"$prefix/bin/zurn" --json "$work/report.doc.gz" >"$work/gz.json" || status=$?
[ "$status" = 1 ] && grep -q '"result": "infected"' "$work/gz.json" || fail "installed zurn over a gzip file: exit $status, $(cat "$work/gz.json")"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED).write(sys.argv[2], "report.doc")' \
  "$work/report.zip" "$infected"
status=0
"$prefix/bin/zurn" --json "$work/report.zip" >"$work/zip.json" || status=$?
[ "$status" = 1 ] && grep -q '"inner": "report.doc"' "$work/zip.json" || fail "installed zurn over a zip file: exit $status, $(cat "$work/zip.json")"

# --database wins; a copy of zurn without a database names the file it missed.
status=0
"$prefix/bin/zurn" --database "$work/none.oxd" "$samples" 2>"$work/err" || status=$?
[ "$status" = 2 ] && grep -q "$work/none.oxd: can not load the virus database: No such file or directory" "$work/err" \
  || fail "--database: exit $status, $(cat "$work/err")"
mkdir "$work/alone"
cp "$prefix/bin/zurn" "$work/alone/zurn"
status=0
"$work/alone/zurn" "$samples" 2>"$work/err" || status=$?
[ "$status" = 2 ] && grep -q "$work/alone/PXDRV1.OXD: can not load the virus database" "$work/err" \
  || fail "copied zurn: exit $status, $(cat "$work/err")"
cp "$prefix/share/zurn/PXDRV1.OXD" "$work/alone/"
"$work/alone/zurn" -q "$samples/clean_letter.doc" || fail "copied zurn with its database beside it"

# Bash completion, loaded as bash-completion would load it.
completions=$(bash -c 'source "$1"; COMP_WORDS=(zurn --mode r); COMP_CWORD=2; _zurn; echo "${COMPREPLY[*]}";
                       COMP_WORDS=(zurn --fil); COMP_CWORD=1; _zurn; echo "${COMPREPLY[*]}"' _ \
                "$prefix/share/bash-completion/completions/zurn" 2>/dev/null)
[ "$completions" = $'remove\n--files-from' ] || fail "completion: $completions"
# Every long option of zurn --help is offered.
offered=$(bash -c 'source "$1"; COMP_WORDS=(zurn --); COMP_CWORD=1; _zurn; printf "%s\n" "${COMPREPLY[@]}"' _ \
            "$prefix/share/bash-completion/completions/zurn" 2>/dev/null | sort -u)
for option in $("$prefix/bin/zurn" --help | grep -oE -- '--[a-z0-9-]+' | sort -u); do
  grep -qx -- "$option" <<<"$offered" || fail "completion does not offer $option"
done
completions=$(bash -c 'source "$1"; COMP_WORDS=(zurn-db l); COMP_CWORD=1; _zurn_db; echo "${COMPREPLY[*]}";
                       COMP_WORDS=(zurn-db build --o); COMP_CWORD=2; _zurn_db; echo "${COMPREPLY[*]}"' _ \
                "$prefix/share/bash-completion/completions/zurn-db" 2>/dev/null)
[ "$completions" = $'list\n--output' ] || fail "zurn-db completion: $completions"
echo "install test: passed"
