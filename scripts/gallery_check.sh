#!/usr/bin/env bash
# The gallery's layout check (tools/gallery/gallery_check.h) over every page in the four
# languages at 900x680 and at the smallest window, 380x400, the languages side by side. A
# finding fails the run unless tools/gallery/check/allowed.txt (right by design, each with its
# reason) or tools/gallery/check/open.txt (known faults still to mend, one a line) names it.
#   scripts/gallery_check.sh [build folder] [output folder]
# Prints the findings' counts per kind and language; the new ones go to stderr.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

BUILD=${1:-build/dev}
OUT=${2:-$BUILD/gallery-check}
GALLERY="$BUILD/bin/vusk-gallery"
rm -rf "$OUT"
mkdir -p "$OUT"
pids=()
for lang in en zh_CN ru ja; do
  "$GALLERY" --check --lang "$lang" --size 900x680,380x400 --out "$OUT/$lang" \
    --allow tools/gallery/check/allowed.txt --allow tools/gallery/check/open.txt \
    >"$OUT/$lang.log" 2>&1 &
  pids+=($!)
done
status=0
i=0
for lang in en zh_CN ru ja; do
  if ! wait "${pids[$i]}"; then status=1; fi
  i=$((i + 1))
  echo "== $lang: $(grep -a 'vusk-gallery: check: [a-z]* [0-9]' "$OUT/$lang.log" | head -1 | sed 's/^vusk-gallery: check: //')"
  grep -a -E '^(NEW|ALLOW|FAIL) |^  [^ *]' "$OUT/$lang.log" >&2
done
cat "$OUT"/*/findings.txt 2>/dev/null | cut -f1 | sort | uniq -c | sed 's/^/== all languages: /'
if [ "$status" -ne 0 ]; then
  echo "== gallery check failed: a page failed or a finding no list names (above; all in $OUT)" >&2
fi
exit "$status"
