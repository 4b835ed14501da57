#!/usr/bin/env bash
# By hand, not in CI: do cured Office Open XML packages still open, with the
# same text? Each input (by default the corpus's Word and Excel files with VBA
# projects) is converted by LibreOffice headless into a macro-enabled package
# (.docm/.xlsm keep the VBA project; files without one are skipped); a database is made whose signature is 24
# bytes of the package's first module stream; zurn cures the package; then
# LibreOffice converts the original and the cured package to text (Word) or
# CSV (Excel) and the two are compared, as are all other parts of the zip.
#
#   scripts/libreoffice_cure_check.sh [DOCUMENT...]
# Needs soffice (Debian: libreoffice-writer-nogui, libreoffice-calc-nogui) and
# python3-olefile. Environment: BUILD_DIR (default build), WORK (default a
# temporary folder).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build}
work=${WORK:-$(mktemp -d)}
command -v soffice >/dev/null || { echo "soffice not found (apt-get install libreoffice-writer-nogui libreoffice-calc-nogui)" >&2; exit 2; }
mkdir -p "$work"/{pkg,cured,text-original,text-cured,db}
export HOME=$work  # LibreOffice keeps its profile here, not in the user's own

inputs=("$@")
if [ ${#inputs[@]} -eq 0 ]; then
  corpus=$repo/../shared/corpus
  inputs=("$corpus"/excel97/* "$corpus"/word97/*)
fi

convert() {  # FILE OUTDIR FORMAT
  timeout 300 soffice --headless --convert-to "$3" --outdir "$2" "$1" >/dev/null 2>&1
}

passed=0 failed=0 skipped=0
for input in "${inputs[@]}"; do
  name=$(basename "$input")
  case ${name,,} in
    *.xls|*.xlt|*.xlsm) ext=xlsm filter="xlsm:Calc MS Excel 2007 VBA XML" text=csv ;;
    *) ext=docm filter="docm:MS Word 2007 XML VBA" text=txt ;;
  esac
  convert "$input" "$work/pkg" "$filter" || true
  package=$work/pkg/${name%.*}.$ext
  list=$work/db/${name%.*}.txt
  # 24 bytes of the first module stream that is not all zeros: the "virus".
  if [ ! -f "$package" ] || ! /usr/bin/python3 - "$package" "$list" <<'PY'
import io, sys, zipfile, olefile
with zipfile.ZipFile(sys.argv[1]) as z:
    names = [n for n in z.namelist() if n.lower().endswith("vbaproject.bin")]
    if not names:
        sys.exit(1)
    ole = olefile.OleFileIO(io.BytesIO(z.read(names[0])))
skip = {"dir", "_vba_project"}
for entry in ole.listdir():
    if len(entry) == 2 and entry[0].upper() == "VBA" and entry[1].lower() not in skip \
            and not entry[1].startswith("__SRP"):
        data = ole.openstream(entry).read()
        if len(data) >= 48 and any(data[-24:]):
            with open(sys.argv[2], "w") as f:
                f.write(data[-24:].hex() + "  Check.Cure\n")
            sys.exit(0)
sys.exit(1)
PY
  then
    echo "skipped  $name (no package with a VBA module)"
    skipped=$((skipped + 1))
    continue
  fi
  "$build/bin/zurn-db" build "$list" -o "$work/db/${name%.*}.oxd" >/dev/null
  db=(--database "$work/db/${name%.*}.oxd")
  cp "$package" "$work/cured/"
  cured=$work/cured/$(basename "$package")
  result=$("$build/bin/zurn" "${db[@]}" --mode remove "$cured" || true)
  recheck=0
  "$build/bin/zurn" "${db[@]}" "$cured" >/dev/null 2>&1 || recheck=$?
  convert "$package" "$work/text-original" "$text" || true
  convert "$cured" "$work/text-cured" "$text" || true
  base=$(basename "${package%.*}").$text
  parts=$(/usr/bin/python3 - "$package" "$cured" <<'PY'
import sys, zipfile
a, b = (zipfile.ZipFile(p) for p in sys.argv[1:3])
same = a.namelist() == b.namelist() and all(
    a.read(n) == b.read(n) for n in a.namelist() if not n.lower().endswith("vbaproject.bin"))
print("same" if same else "DIFFERENT")
PY
)
  if [[ $result == *$'\tremoved\tin '* ]] && [ "$recheck" -eq 0 ] && [ -s "$work/text-cured/$base" ] &&
     cmp -s "$work/text-original/$base" "$work/text-cured/$base" && [ "$parts" = same ]; then
    echo "ok       $name: cured, re-check clean, opens with the same text, other parts $parts"
    passed=$((passed + 1))
  else
    echo "FAILED   $name: zurn said '${result%%$'\n'*}', re-check status $recheck, other parts $parts"
    failed=$((failed + 1))
  fi
done
echo "$passed cured and opened alike, $failed failed, $skipped skipped (work folder: $work)"
[ "$failed" -eq 0 ]
