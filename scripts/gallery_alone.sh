#!/usr/bin/env bash
# Draws every gallery state in one run, then each state alone in a run of its own (English,
# classic, 900x680), and compares the pictures: a state shows what it builds itself, whatever ran
# before it. Pictures the same but for a glyph edge shaded a few levels apart count as the same
# (vusk-gallery --near). tests/gallery/alone_open.txt names the states known to differ
# (a known fault, or a picture drawn by the wall clock); any other difference fails.
#
#   scripts/gallery_alone.sh <vusk-gallery> <out-folder> [jobs, default 4]
set -euo pipefail
gallery=$1
out=$2
jobs=${3:-4}
open_list="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/gallery/alone_open.txt"
rm -rf "$out"
mkdir -p "$out/full" "$out/alone"
args=(--lang en --skin classic --size 900x680)
if ! "$gallery" --out "$out/full" "${args[@]}" >"$out/full.log" 2>&1; then
  echo "the full run failed:"
  tail -40 "$out/full.log"
  exit 1
fi
find "$out/full" -name '*.png' -printf '%f\n' | sed 's/\.png$//' | sort >"$out/shots.txt"
if [[ ! -s $out/shots.txt ]]; then
  echo "the full run drew nothing"
  exit 1
fi
# One run per state: "page@state" names the page and the state (no glob characters in either).
export GALLERY_BIN=$gallery GALLERY_OUT=$out
xargs -P "$jobs" -I{} bash -c '
  name=$1; page=${name%%@*}; state=${name#*@}
  if ! "$GALLERY_BIN" --out "$GALLERY_OUT/alone/$name" --lang en --skin classic \
      --size 900x680 --page "$page" --state "$state" >"$GALLERY_OUT/alone/$name.log" 2>&1; then
    echo "$name" >>"$GALLERY_OUT/alone_failed.txt"
  fi' _ {} <"$out/shots.txt"
if [[ -s $out/alone_failed.txt ]]; then
  echo "these states failed when drawn alone (logs under $out/alone/):"
  sort "$out/alone_failed.txt" | sed 's/^/  /'
  exit 1
fi
declare -A open=()
while IFS= read -r line; do
  [[ $line =~ ^[[:space:]]*(#|$) ]] && continue
  open[$line]=1
done <"$open_list"
unexpected=()
now_same=()
while IFS= read -r name; do
  full=$(find "$out/full" -name "$name.png" | head -1)
  alone=$(find "$out/alone/$name" -name "$name.png" | head -1)
  if [[ -z $alone ]]; then
    unexpected+=("$name (no picture when drawn alone)")
  elif cmp -s "$full" "$alone" || "$gallery" --near "$full" "$alone" >/dev/null; then
    [[ -n ${open[$name]:-} ]] && now_same+=("$name")
  elif [[ -z ${open[$name]:-} ]]; then
    unexpected+=("$name ($full against $alone)")
  fi
done <"$out/shots.txt"
echo "$(wc -l <"$out/shots.txt") states compared, ${#open[@]} listed as known to differ"
if [[ ${#now_same[@]} -gt 0 ]]; then
  echo "listed but now the same alone and in the full run (take them off the list):"
  printf '  %s\n' "${now_same[@]}"
fi
if [[ ${#unexpected[@]} -gt 0 ]]; then
  echo "states that look different alone and after the pages before them:"
  printf '  %s\n' "${unexpected[@]}"
  exit 1
fi
