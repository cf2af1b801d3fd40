#!/usr/bin/env bash
# Draws the client's icon (a white bolt on a rounded tile in the brand's blue, lighter at the
# top left) and writes it as app/shell/assets/images/icon.ico with one image per size the
# desktop's tray and task bar ask for. The drawing is made at 1024 px and scaled down, so that
# the small sizes stay crisp. Run it after changing the drawing; the build ships the file.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/deps.sh imagemagick

out=app/shell/assets/images/icon.ico
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

S=1024
# The tile: a diagonal gradient under a rounded square.
convert -size 1500x1500 gradient:'#4FD8F7-#1780D0' -rotate -30 +repage -gravity center \
  -crop ${S}x${S}+0+0 +repage "$work/grad.png"
convert -size ${S}x${S} xc:none -fill white -draw "roundrectangle 48,48 975,975 210,210" \
  "$work/mask.png"
convert "$work/grad.png" "$work/mask.png" -alpha off -compose CopyOpacity -composite \
  "$work/tile.png"
# The bolt and its soft shadow a little below and to the right.
bolt="588,120 252,555 468,555 398,860 752,400 538,400 630,120"
shadow="598,150 262,585 478,585 408,890 762,430 548,430 640,150"
convert -size ${S}x${S} xc:none -fill '#0B4F86' -draw "polygon $shadow" -blur 0x18 \
  -channel A -evaluate multiply 0.45 +channel "$work/shadow.png"
convert -size ${S}x${S} xc:none -fill white -draw "polygon $bolt" "$work/bolt.png"
convert "$work/tile.png" "$work/shadow.png" -compose over -composite "$work/bolt.png" \
  -compose over -composite "$work/big.png"

sizes=(128 64 48 32 24 16)
images=()
for s in "${sizes[@]}"; do
  convert "$work/big.png" -filter Lanczos -resize ${s}x${s} "$work/p$s.png"
  images+=("$work/p$s.png")
done
convert "${images[@]}" "$out"
identify "$out"
