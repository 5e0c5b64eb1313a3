#!/usr/bin/env bash
# Draws the install window's pictures: the banner background, the logo and the
# three states of the big buttons. Run again after changing a colour; the
# results are committed so a build does not need ImageMagick.
set -euo pipefail
OUT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/pictures"
mkdir -p "$OUT"

ACCENT="rgb(58,187,138)"
DEEP="rgb(28,120,96)"

# Banner 600x400: a diagonal green gradient with two soft rings; only its top
# 253 pixels show above the pages, so the rings sit there.
convert -size 600x400 -define gradient:angle=120 "gradient:$ACCENT-$DEEP" \
    \( -size 600x400 xc:none -fill none -stroke "rgba(255,255,255,0.10)" -strokewidth 28 \
       -draw "circle 520,40 520,210" -stroke "rgba(255,255,255,0.07)" -strokewidth 16 \
       -draw "circle 80,250 80,360" -blur 0x1 \) -composite \
    -strip "PNG24:$OUT/bgpic.png"

# Logo 96x96: a white rounded square holding a green lens with a red record dot.
convert -size 96x96 xc:none -fill white -draw "roundrectangle 4,4 91,91 20,20" \
    -fill "$ACCENT" -draw "circle 48,48 48,18" \
    -fill white -draw "circle 48,48 48,32" \
    -fill "rgb(230,72,72)" -draw "circle 48,48 48,39" \
    -strip "PNG32:$OUT/logo.png"

# Buttons 150x45: normal, hover (lighter) and pressed (darker); the caption is
# drawn by the button itself.
button() {
    convert -size 150x45 xc:none -fill "$1" -draw "roundrectangle 0,0 149,44 6,6" \
        -strip "PNG32:$OUT/$2"
}
button "$ACCENT" btninst01.png
button "rgb(84,205,158)" btninst02.png
button "rgb(40,150,110)" btninst03.png
