#!/usr/bin/env bash
# Draws the main window's pictures into images/ with ImageMagick. Buttons stack
# their normal, hover and pressed states vertically, as the style sheet slices
# them; the combo-box arrow stacks normal and hover/open. Run it again after
# changing a colour here; the PNG files are committed.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

ACCENT="rgb(58,187,138)"
ACCENT_LIGHT="rgb(78,201,154)"
ACCENT_DARK="rgb(44,160,116)"
GREY="rgb(145,145,145)"
PANEL="rgb(54,58,64)"
PANEL_HOVER="rgb(66,71,78)"
PANEL_PRESSED="rgb(44,47,52)"
SEPARATOR="rgb(40,43,47)"

# Writes one state of a picture as a temporary file and prints its name.
state() {
    local name="$1"
    shift
    convert "$@" "$name"
    echo "$name"
}

stack() {
    local target="$1"
    shift
    convert "$@" -append -depth 8 -strip "$target"
    rm -f "$@"
}

# Logo: a green disc with a white recording dot.
convert -size 22x22 xc:none -fill "$ACCENT" -draw "circle 11,11 11,1" \
    -fill white -draw "circle 11,11 11,6" -depth 8 -strip label_logo.png

# Title-bar buttons, 19 x 19: a grey glyph that turns green, on a light disc when pressed.
title_button() {
    local target="$1" glyph="$2"
    stack "$target" \
        "$(state n.png -size 19x19 xc:none -stroke "$GREY" -strokewidth 2 -draw "$glyph")" \
        "$(state h.png -size 19x19 xc:none -stroke "$ACCENT" -strokewidth 2 -draw "$glyph")" \
        "$(state p.png -size 19x19 xc:none -fill "rgb(226,244,237)" -draw "circle 9,9 9,0" \
            -stroke "$ACCENT_DARK" -strokewidth 2 -draw "$glyph")"
}
title_button btn_hide.png "line 5,10 13,10"
title_button btn_close.png "line 5,5 13,13 line 13,5 5,13"

# Big buttons sit on a dark band, 70 px high: the glyph is light, green on hover.
# Start: a green record dot inside selection corners, left of the text.
corners="line 24,20 32,20 line 24,20 24,28 line 56,20 48,20 line 56,20 56,28
    line 24,50 32,50 line 24,50 24,42 line 56,50 48,50 line 56,50 56,42"
start_state() {
    local name="$1" colour="$2" dot="$3"
    state "$name" -size 245x70 "xc:$colour" -fill none -stroke "rgb(194,194,194)" \
        -strokewidth 2 -draw "$corners" -stroke none -fill "$dot" -draw "circle 40,35 40,26"
}
stack btn_start.png \
    "$(start_state n.png "$PANEL" "$ACCENT")" \
    "$(start_state h.png "$PANEL_HOVER" "$ACCENT_LIGHT")" \
    "$(start_state p.png "$PANEL_PRESSED" "$ACCENT_DARK")"

# Output folder: a folder outline with a filled tab.
folder="polyline 17,24 28,24 32,28 45,28 45,46 17,46 17,24"
tab="polygon 17,24 28,24 32,28 17,28"
# Online course: a screen with a play triangle.
course="rectangle 16,23 46,43 line 24,49 38,49"
play="polygon 27,28 27,38 36,33"
icon_state() {
    local name="$1" panel="$2" colour="$3" outline="$4" fill="$5"
    state "$name" -size 62x70 "xc:$panel" -stroke "$SEPARATOR" -draw "line 0,0 0,69" \
        -fill none -stroke "$colour" -strokewidth 2 -draw "$outline" \
        -stroke none -fill "$colour" -draw "$fill"
}
icon_button() {
    local target="$1" outline="$2" fill="$3"
    stack "$target" \
        "$(icon_state n.png "$PANEL" "rgb(194,194,194)" "$outline" "$fill")" \
        "$(icon_state h.png "$PANEL_HOVER" "$ACCENT" "$outline" "$fill")" \
        "$(icon_state p.png "$PANEL_PRESSED" "$ACCENT_DARK" "$outline" "$fill")"
}
icon_button btn_openDir.png "$folder" "$tab"
icon_button btn_openUrl.png "$course" "$play"

# Combo-box arrow, 17 x 17 per state: grey, then green on hover and while open.
arrow="polygon 4,7 13,7 8.5,12"
stack comboBox_arrow.png \
    "$(state n.png -size 17x17 xc:none -fill "$GREY" -draw "$arrow")" \
    "$(state h.png -size 17x17 xc:none -fill "$ACCENT" -draw "$arrow")"
