#!/usr/bin/env bash
# Regenerates the header logo (LogoTervask.png, 400 x 150) and the window icon (LogoTervask.ico,
# 256 x 256 down to 16 x 16) and the Linux package's icons from scratch. Needs ImageMagick and the Liberation fonts.
set -euo pipefail
cd "$(dirname "$0")"
font="$(fc-match -f '%{file}' 'Liberation Sans:bold')"

# The mark: a green rounded square with a pen stroke looping across it.
convert -size 256x256 xc:none \
  -fill '#3a7d44' -draw 'roundrectangle 8,8 247,247 44,44' \
  -fill none -stroke white -strokewidth 16 -draw "path 'M 52,170 C 80,60 110,60 118,150 C 124,205 150,120 170,96 C 186,78 200,130 206,160'" \
  -stroke '#e8a030' -strokewidth 10 -draw 'line 52,196 206,196' \
  mark.png

# The logo: the mark and the name beside it.
convert -size 400x150 xc:none \
  \( mark.png -resize 120x120 \) -geometry +12+15 -composite \
  -font "$font" -pointsize 54 -fill '#222222' -annotate +146+96 'TERVASK' \
  -depth 8 LogoTervask.png

convert mark.png -define icon:auto-resize=256,128,64,48,32,16 LogoTervask.ico
# The same sizes as the menu icon of the Linux package, in the desktop's icon theme.
for size in 256 128 64 48 32 16; do
  convert mark.png -resize "${size}x${size}" -depth 8 -strip "PNG32:linux/icons/plumvera-$size.png"
done
rm mark.png
