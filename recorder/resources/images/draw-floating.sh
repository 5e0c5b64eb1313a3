#!/usr/bin/env bash
# Draws the recording bar's pictures with ImageMagick: the time label's
# background (120x48) and one 48x162 picture per button holding its normal,
# hover and pressed states at rows 0, 57 and 114. Run it after changing a
# colour or an icon and commit the pictures it writes beside itself.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

ACCENT="rgb(58,187,138)"
HOVER="rgb(84,204,158)"
PRESSED="rgb(40,150,108)"

convert -size 120x48 xc:none -fill "$ACCENT" -draw "roundrectangle 0,0 127,47 6,6" \
    -depth 8 -strip floating_text_time.png

# button NAME ICON-DRAW-COMMANDS (drawn in white on each state's background)
button() {
    local name="$1" icon="$2" args=(-size 48x162 xc:none)
    local top=0
    for colour in "$ACCENT" "$HOVER" "$PRESSED"; do
        args+=(-fill "$colour" -stroke none -draw "rectangle 0,$top 47,$((top + 47))"
               -fill white -stroke white -draw "translate 0,$top $icon")
        top=$((top + 57))
    done
    convert "${args[@]}" -depth 8 -strip "floating_btn_$name.png"
}

button close "stroke-width 3 line 17,17 31,31 line 31,17 17,31"
button start "stroke-width 2 fill none circle 24,24 24,12 fill white circle 24,24 24,18"
button stop "roundrectangle 16,16 32,32 2,2"
button pause "rectangle 16,15 21,33 rectangle 27,15 32,33"
button continue "polygon 18,14 34,24 18,34"
