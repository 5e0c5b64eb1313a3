#!/usr/bin/env bash
# Draws the pictures of the message dialog and the saved-file notice into
# images/ with ImageMagick. Buttons stack their states vertically, as the style
# sheets slice them. Run it again after changing a colour here; the PNG files
# are committed.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/images"

ACCENT="rgb(58,187,138)"
HOVER_RED="rgb(230,69,69)"

stack() {
    local target="$1"
    shift
    convert "$@" -append -depth 8 -strip "$target"
    rm -f "$@"
}

# The message dialog's close button sits on the green title strip: a white
# cross, 15 x 15, whose states lie 20 px apart (normal, hover, pressed).
cross="line 3,3 11,11 line 11,3 3,11"
close_state() {
    local name="$1" disc="$2"
    convert -size 15x20 xc:none -fill "$disc" -stroke none -draw "circle 7,7 7,0" \
        -fill none -stroke white -strokewidth 2 -draw "$cross" "$name"
    echo "$name"
}
top_close() {
    stack main_top_close_.png \
        "$(close_state n.png none)" \
        "$(close_state h.png "rgba(255,255,255,0.25)")" \
        "$(close_state p.png "rgba(0,0,0,0.18)")"
    # The last state needs no gap below it.
    convert main_top_close_.png -crop 15x55+0+0 +repage -depth 8 -strip main_top_close_.png
}
top_close

# Warning sign, 54 x 54: an accent-coloured triangle with a white "!".
convert -size 216x216 xc:none -fill "$ACCENT" -stroke "$ACCENT" -strokewidth 16 \
    -draw "stroke-linejoin round polygon 108,20 200,184 16,184" \
    -stroke none -fill white -draw "roundrectangle 98,68 118,136 8,8" \
    -draw "circle 108,160 108,148" \
    -resize 54x54 -depth 8 -strip warning.png

# Notice buttons on the green strip, 20 x 20 with the hover state 30 px below:
# white glyphs that turn the hover red of the file name.
notice_state() {
    local name="$1" colour="$2" glyph="$3" fill="$4"
    local solid=()
    [ -n "$fill" ] && solid=(-stroke none -fill "$colour" -draw "$fill")
    convert -size 20x30 xc:none -fill none -stroke "$colour" -strokewidth 2 -draw "$glyph" \
        "${solid[@]}" "$name"
    echo "$name"
}
notice_button() {
    local target="$1" glyph="$2" fill="$3"
    stack "$target" \
        "$(notice_state n.png white "$glyph" "$fill")" \
        "$(notice_state h.png "$HOVER_RED" "$glyph" "$fill")"
    convert "$target" -crop 20x50+0+0 +repage -depth 8 -strip "$target"
}
# Open: a play triangle in a rounded frame.
notice_button videomsg_open.png "roundrectangle 2,3 17,16 3,3" "polygon 8,6 8,13 14,9.5"
# Close: a cross.
notice_button videomsg_close.png "line 5,5 15,15 line 15,5 5,15" ""
