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

# The expand and collapse arrows beside "自定义安装" (12x12).
convert -size 12x12 xc:none -fill "$ACCENT" -draw "polygon 1,3 11,3 6,9" \
    -strip "PNG32:$OUT/arrowdown.png"
convert "$OUT/arrowdown.png" -flip -strip "PNG32:$OUT/arrowup.png"

# The banner's close cross (24x24): normal, hover and pressed.
cross() {
    convert -size 24x24 xc:none -fill "$1" -draw "circle 12,12 12,1" \
        -stroke white -strokewidth 2 -draw "line 8,8 16,16" -draw "line 16,8 8,16" \
        -strip "PNG32:$OUT/$2"
}
cross "rgba(255,255,255,0)" bannerclose_normal.png
cross "rgba(255,255,255,0.25)" bannerclose_over.png
cross "rgba(0,0,0,0.20)" bannerclose_down.png

# The uninstall finish page's icon (40x40): a green disc with a white tick.
convert -size 40x40 xc:none -fill "$ACCENT" -draw "circle 20,20 20,1" \
    -fill none -stroke white -strokewidth 4 -draw "stroke-linecap round stroke-linejoin round polyline 10,21 17,28 30,13" \
    -strip "PNG32:$OUT/finished.png"
