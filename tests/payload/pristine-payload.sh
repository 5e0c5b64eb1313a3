#!/usr/bin/env bash
# pristine-payload.sh RELEASE PAYLOAD_ZIP PAYLOADCOMMANDS
# Unpacks the installer's payload into a pristine Debian RELEASE (its minimal
# base, an X server, a window manager, PulseAudio: nothing of ours, no Qt, no
# ffmpeg) and there, as an ordinary user, runs the recorder's --check and the
# recorder's own capture, sound, listing and join commands (printed by
# PAYLOADCOMMANDS) with the ffmpeg the payload carries. The saved files are
# checked with ffprobe outside.
set -euo pipefail
RELEASE=$1
ZIP=$2
COMMANDS=$3
# shellcheck source=../../scripts/pristine.sh
source "$(dirname "$0")/../../scripts/pristine.sh"
ROOT=$(pristine_root "$RELEASE" xvfb xauth openbox pulseaudio pulseaudio-utils xdotool)

WORK=$(mktemp -d /tmp/pristine-payload.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
APP=/opt/mirelcap
OUT=$WORK/out
mkdir -p "$WORK/app" "$OUT"
chmod 755 "$WORK"
chmod 777 "$OUT"
unzip -q "$ZIP" -d "$WORK/app"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The picture as the recorder hands it over: raw frames in NUT on descriptor 3.
ffmpeg -v error -f lavfi -i testsrc2=size=640x360:rate=30 -t 3 -pix_fmt yuv420p -c:v rawvideo \
    -f nut "$OUT/picture.nut"
"$COMMANDS" picture "$OUT/one.mp4" text >"$OUT/one.args"
"$COMMANDS" picture "$OUT/two.mp4" image >"$OUT/two.args"
"$COMMANDS" sound "$OUT/one.mp4.system.mka" >"$OUT/sound.args"

inside() {
    pristine_run "$ROOT" --user tester --bind "$WORK/app:$APP" --bind "$OUT:$OUT" \
        --env OUT="$OUT" -- bash -c "$1"
}

# The sound server as a desktop has it, with the recorder's system-sound
# device (what the computer plays: a tone here).
recording='
set -euo pipefail
export XDG_RUNTIME_DIR=$HOME/run
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
pulseaudio --daemonize=yes --exit-idle-time=-1 -n --load=module-native-protocol-unix \
    --load="module-null-sink sink_name=speakers" \
    --load="module-sine sink=speakers frequency=440" \
    --load="module-remap-source source_name=virtual-audio-capturer master=speakers.monitor"
trap "pulseaudio --kill" EXIT
cd /opt/mirelcap
./Mirelcap --check
./ffmpeg -hide_banner -sources pulse >"$OUT/sources.txt" 2>&1
mapfile -t arguments <"$OUT/one.args"
./ffmpeg -nostdin -v error "${arguments[@]}" 3<"$OUT/picture.nut"
mapfile -t arguments <"$OUT/two.args"
./ffmpeg -nostdin -v error "${arguments[@]}" 3<"$OUT/picture.nut"
# Ended as the recorder ends a run: "q" on its input.
mapfile -t arguments <"$OUT/sound.args"
(sleep 3; echo q) | ./ffmpeg -v error "${arguments[@]}"
'
inside "$recording" || fail "the recorder or its ffmpeg did not run on $RELEASE"
grep -q virtual-audio-capturer "$OUT/sources.txt" ||
    fail "the device listing lacks the system sound: $(cat "$OUT/sources.txt")"

for saved in saved.mp4 saved.flv; do
    "$COMMANDS" join "$OUT/list-$saved.txt" "$OUT/$saved" "$OUT/one.mp4" "$OUT/two.mp4" \
        >"$OUT/join-$saved.args"
    inside "cd /opt/mirelcap && mapfile -t arguments <\"\$OUT/join-$saved.args\" &&
        ./ffmpeg -nostdin -v error \"\${arguments[@]}\"" ||
        fail "the join into $saved did not run on $RELEASE"
    streams=$(ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 \
        "$OUT/$saved")
    duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$OUT/$saved")
    grep -qx "h264,640,360" <<<"$streams" || fail "$saved has no 640x360 H.264 picture: $streams"
    grep -qx "aac" <<<"$streams" || fail "$saved has no AAC sound: $streams"
    awk -v d="$duration" 'BEGIN { exit !(d > 5.5 && d < 6.6) }' ||
        fail "$saved lasts $duration s, not the two 3 s segments"
    echo "$RELEASE $saved: $streams, $duration s"
done
