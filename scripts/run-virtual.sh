#!/usr/bin/env bash
# Runs inside the virtual display started by run.sh (or screenshots.sh): starts
# a window manager, a private sound server and the recorder, then records a
# few seconds of an area with the keys a user would press and prints the
# saved video with its ffprobe summary. With a second argument, screenshots
# of the main window, the overlay, the recording bar and the notice are saved
# into that folder.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/sound-server.sh"
RECORDER="$1"
SHOTS="${2:-}"

SESSION="$(mktemp -d /tmp/mirelcap-run.XXXXXX)"
VIDEOS="$SESSION/videos"
cleanup() {
    [ -n "${RECORDER_PID:-}" ] && kill "$RECORDER_PID" 2>/dev/null || true
    [ -n "${TERMINAL_PID:-}" ] && kill "$TERMINAL_PID" 2>/dev/null || true
    stop_sound_server
    [ -n "${OPENBOX_PID:-}" ] && kill "$OPENBOX_PID" 2>/dev/null || true
}
trap cleanup EXIT

# The recorder's own user folders, so nothing touches the real user's.
export HOME="$SESSION/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache" XDG_RUNTIME_DIR="$SESSION/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$VIDEOS" "$XDG_DATA_HOME/Mirelcap"
chmod 700 "$XDG_RUNTIME_DIR"

openbox >/dev/null 2>&1 &
OPENBOX_PID=$!
start_sound_server "$SESSION/pulse"
pactl load-module module-remap-source source_name=virtual-audio-capturer \
    master=speakers.monitor source_properties=device.description=virtual-audio-capturer >/dev/null
echo "Virtual display $DISPLAY with openbox and a private sound server ($PULSE_SERVER)."

# A returning user who records the microphone into $VIDEOS.
cat >"$XDG_DATA_HOME/Mirelcap/config.ini" <<EOF
[start]
first=false
[video]
audio_type=1
video_quality=1
video_format=0
output_path=$VIDEOS
EOF

# Something that moves, to record.
xterm -geometry 72x20+240+170 -bg "#f4f4f4" -fg "#333333" -e top >/dev/null 2>&1 &
TERMINAL_PID=$!

cd "$(dirname "$RECORDER")"
"$RECORDER" >"$SESSION/recorder.log" 2>&1 &
RECORDER_PID=$!

# Prints "x y" of the recorder's visible window of the given size, if any,
# and leaves them in X and Y.
window_at() {
    local want="$1" id geometry
    for id in $(xdotool search --onlyvisible --pid "$RECORDER_PID" 2>/dev/null); do
        geometry="$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)" || continue
        eval "$geometry"
        if [ "${WIDTH}x${HEIGHT}" = "$want" ]; then
            echo "$X $Y"
            return 0
        fi
    done
    return 1
}

missing() {
    echo "The $1 ($2) is not on the screen; the recorder said:" >&2
    cat "$SESSION/recorder.log" >&2
    exit 1
}

wait_for() {
    local want="$1" what="$2"
    for _ in $(seq 1 300); do
        window_at "$want" >/dev/null && return 0
        sleep 0.1
    done
    missing "$what" "$want"
}

# Where the window is now, in X and Y; a window gone meanwhile is named
# (a failing "read < <(window_at ...)" would end the script without a word).
locate() {
    window_at "$1" >/dev/null || missing "$2" "$1"
}

shot() {
    [ -n "$SHOTS" ] || return 0
    local name="$1" crop="$2"
    mkdir -p "$SHOTS"
    import -window root "$SESSION/screen.png"
    convert "$SESSION/screen.png" -crop "$crop" +repage "${@:3}" -strip "$SHOTS/$name.png"
}

wait_for 367x323 "main window"
echo "The recorder is running (process $RECORDER_PID)."
# Long enough for the sound levels under the sound choice to come in.
sleep 3
locate 367x323 "main window"
shot mainwindow "367x323+$X+$Y"

echo "F6: choose the area."
xdotool key F6
wait_for 1920x1080 "selection overlay"
sleep 1
xdotool mousemove --sync 240 170 mousedown 1
for point in "400 300" "600 400" "752 474"; do
    # shellcheck disable=SC2086
    xdotool mousemove --sync $point
done
xdotool mouseup 1
sleep 1
shot overlay "1920x1080+0+0" -resize 50%
xdotool mousemove --sync 500 320 click --repeat 2 --delay 80 1
wait_for 216x48 "recording bar"

echo "F6: start recording."
xdotool key F6
sleep 4
locate 216x48 "recording bar"
shot recordingbar "$((216 + 120))x$((48 + 60))+$((X - 60))+$((Y - 50))"
sleep 1
echo "F7: stop."
xdotool key F7
wait_for 367x36 "saved-file notice"
sleep 1
locate 367x323 "main window"
shot notice "367x$((323 + 3 + 36))+$X+$Y"

VIDEO="$(find "$VIDEOS" -maxdepth 1 -type f -name '*.mp4' | head -n 1)"
if [ -z "$VIDEO" ]; then
    echo "No video was saved; the recorder said:" >&2
    cat "$SESSION/recorder.log" >&2
    exit 1
fi
echo "Saved: $VIDEO"
ffprobe -v error -show_entries stream=codec_type,codec_name,width,height:format=duration,size \
    -of default=noprint_wrappers=1 "$VIDEO"
[ -n "$SHOTS" ] && echo "Screenshots in $SHOTS."
echo "Closing the recorder."
