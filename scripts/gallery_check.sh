#!/usr/bin/env bash
# The gallery's layout check (tools/gallery/gallery_check.h) over every page in the four languages
# at 900x680 and at the smallest window, 380x400, under the build's skin; and over the pages each
# skin draws its own way (home and its node card, sign-in, the window's frame and bars, the
# dialogs, the pages with a form or a search bar, the signed-in devices with their skin's marks)
# under every other skin; each in the light and the dark theme. The runs go side by side, at most
# GALLERY_JOBS at once: per language and theme GALLERY_PARTS (3 by default) for the build's skin,
# each with its share of the pages (weighed by their states, a signed-in one as six), and one for
# each other skin. A run spends most of its time waiting on the client it starts for each
# signed-in shot, so by default three run per core, as many as half the free memory holds (a run
# takes under 400 MB). A finding fails the run unless tools/gallery/check/allowed.txt (right by
# design, each with its reason) or tools/gallery/check/open.txt (known faults still to mend, one a
# line) names it; a line of either list that no finding of the whole run matched is stale and
# fails it too (a run of some pages alone cannot tell, so the lists are judged here), as does a
# --page name that matches no page.
#   [GALLERY_JOBS=N] scripts/gallery_check.sh [build folder] [output folder]
# Prints the findings' counts per kind and run; the new ones and the stale lines go to stderr.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

BUILD=${1:-build/dev}
OUT=${2:-$BUILD/gallery-check}
GALLERY="$BUILD/bin/vusk-gallery"
rm -rf "$OUT"
mkdir -p "$OUT"
LANGS=(en zh_CN ru ja)
THEMES=(light dark)
free_mb=$(awk '/^MemAvailable:/ {print int($2 / 1024)}' /proc/meminfo)
by_memory=$((free_mb / 2 / 400))
JOBS=${GALLERY_JOBS:-$((3 * $(nproc) < by_memory ? 3 * $(nproc) : by_memory))}
[ "$JOBS" -ge 1 ] || JOBS=1
OTHER_SKINS=(aurora ios plain brand orb classic)
SKIN_PAGES='home,home-shell,home-tun-panel,my-plan-card,node-selection,main-shell,skin-bars,title-bar'
SKIN_PAGES+=',sign-in,sign-in-layout,register,reset-password,mail-link'
SKIN_PAGES+=',dialog,notice-popup-single,network-error'
SKIN_PAGES+=',logs,dns-query,rule-test,network-diagnostics,devices'
runs=()
LISTS=(--allow tools/gallery/check/allowed.txt --allow tools/gallery/check/open.txt)
# Each run writes its own exit status: `wait -n` reaps the runs it waits for, and a reaped run's
# status is no longer there for `wait PID`.
run() {  # run NAME ARGS...: one gallery check into $OUT/NAME, its exit status into $OUT/NAME.rc
  local name=$1
  shift
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n; done
  rm -f "$OUT/$name.rc"
  (
    "$GALLERY" --check --size 900x680,380x400 --out "$OUT/$name" "${LISTS[@]}" "$@" \
      >"$OUT/$name.log" 2>&1
    echo $? >"$OUT/$name.rc"
  ) &
  runs+=("$name")
}
# The pages in GALLERY_PARTS lists of about equal weight, heaviest first into the lightest list.
PARTS=${GALLERY_PARTS:-3}
mapfile -t PAGE_PARTS < <("$GALLERY" --list 2>/dev/null |
  awk '/^\[/ {next} /^[^ ]/ {page = $0; w[page] = 0; next}
       /^  @/ {w[page] += ($0 ~ /needs nothing/) ? 1 : 6}
       END {for (p in w) print w[p], p}' |
  sort -k1,1nr -k2 |
  awk -v n="$PARTS" '{b = 1; for (k = 2; k <= n; k++) if (load[k] < load[b]) b = k
                      load[b] += $1; part[b] = part[b] (part[b] == "" ? "" : ",") $2}
                     END {for (k = 1; k <= n; k++) if (part[k] != "") print part[k]}')
if [ "${#PAGE_PARTS[@]}" -eq 0 ]; then
  echo "== gallery check failed: $GALLERY --list named no pages" >&2
  exit 1
fi
for theme in "${THEMES[@]}"; do
  for lang in "${LANGS[@]}"; do
    for k in "${!PAGE_PARTS[@]}"; do
      run "$lang-$theme-part-$((k + 1))" --lang "$lang" --theme "$theme" --page "${PAGE_PARTS[$k]}"
    done
    i=1
    for skins in "${OTHER_SKINS[@]}"; do
      run "$lang-$theme-skins-$i" --lang "$lang" --theme "$theme" --skin "$skins" --page "$SKIN_PAGES"
      i=$((i + 1))
    done
  done
done
wait
status=0
for name in "${runs[@]}"; do
  if [ "$(cat "$OUT/$name.rc" 2>/dev/null)" != 0 ]; then status=1; fi
  echo "== $name: $(grep -a -E 'vusk-gallery: check: ([a-z]* [0-9]|no findings)' "$OUT/$name.log" | head -1 | sed 's/^vusk-gallery: check: //')"
  grep -a -E '^(NEW|ALLOW|FAIL) |^  [^ *]|^vusk-gallery: --' "$OUT/$name.log" >&2
done
cat "$OUT"/*/findings.txt 2>/dev/null | cut -f1 | sort | uniq -c | sed 's/^/== all runs: /'
# Every run's record of the lines it used, then the lines none of them used.
recorded=1
for name in "${runs[@]}"; do
  if [ ! -f "$OUT/$name/allow-used.txt" ]; then
    echo "== $name recorded no list lines it used: the lists' stale lines are not judged" >&2
    recorded=0
  fi
done
if [ "$recorded" -eq 1 ]; then
  "$GALLERY" --stale "$OUT" "${LISTS[@]}" >"$OUT/stale.log" 2>&1 || status=1
  sed 's/^vusk-gallery: stale: /== stale: /' "$OUT/stale.log" | grep -a -E '^(== stale:|STALE |ALLOW )' >&2
else
  status=1
fi
if [ "$status" -ne 0 ]; then
  echo "== gallery check failed: a page failed, a finding no list names or a list line no" \
    "finding matched (above; all in $OUT)" >&2
fi
exit "$status"
