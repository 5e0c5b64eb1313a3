#!/usr/bin/env bash
# On a pristine Debian system (its minimal base with an X server, a window
# manager, a sound server and xdotool: no Qt, no ffmpeg, no compiler), as an
# ordinary user: installs with "Quorrel /autoinst", records 3 s of an area
# with what the computer plays through the recorder's keys, uninstalls, and
# checks the video's picture and sound here and that nothing of the product
# is left there.
#   pristine-install.sh RELEASE QUORREL
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/../../scripts/pristine.sh"
RELEASE="$1"
QUORREL="$2"
if [ "$(id -u)" -ne 0 ]; then
    echo "Pristine systems need root: skipped" >&2
    exit 77
fi

ROOT="$(pristine_root "$RELEASE" xvfb xauth openbox pulseaudio pulseaudio-utils xdotool \
    dbus fontconfig libgl1 libegl1)"
WORK="$(mktemp -d /tmp/mirelcap-pristine.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
# The user inside writes the video into out/; tmp/ is the system's /tmp for
# this run, so the kept system keeps nothing of it.
OUT="$WORK/out"
mkdir -m 1777 "$OUT" "$WORK/tmp"
# A user of its own per run: a home left by an earlier run proves nothing.
USER_NAME="user$(date +%s%N | tail -c 9)"

status=0
pristine_run "$ROOT" --user "$USER_NAME" --bind "$QUORREL:/opt/download/Quorrel" \
    --bind "$HERE/inside.sh:/opt/test/inside.sh" --bind "$OUT:/opt/out" --bind "$WORK/tmp:/tmp" \
    -- bash /opt/test/inside.sh /opt/download/Quorrel /opt/out || status=$?
chroot "$ROOT" /usr/sbin/userdel --remove "$USER_NAME" 2>/dev/null || true
[ "$status" -eq 0 ] || exit "$status"

VIDEO="$(find "$OUT" -name '*.mp4' | head -n 1)"
[ -n "$VIDEO" ] || { echo "FAIL: no video came out" >&2; exit 1; }
streams="$(ffprobe -v error -show_entries stream=codec_type,codec_name,width,height \
    -of compact=p=0:nk=1 "$VIDEO")"
echo "$streams"
grep -q '^h264|video|' <<<"$streams" || { echo "FAIL: no H.264 picture" >&2; exit 1; }
grep -q '^aac|audio' <<<"$streams" || { echo "FAIL: no AAC sound" >&2; exit 1; }
duration="$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$VIDEO")"
awk -v d="$duration" 'BEGIN { exit !(d >= 2.5 && d <= 8) }' ||
    { echo "FAIL: the video lasts $duration s, not about 3 s" >&2; exit 1; }
# What the computer played (a sine) is heard, not silence.
volume="$(ffmpeg -hide_banner -nostats -i "$VIDEO" -map 0:a -af volumedetect -f null - 2>&1 |
    sed -n 's/.*max_volume: \(-\?[0-9.]*\) dB/\1/p')"
awk -v v="$volume" 'BEGIN { exit !(v != "" && v > -40) }' ||
    { echo "FAIL: the sound is silent (max volume ${volume:-none} dB)" >&2; exit 1; }
echo "PASS: Debian $RELEASE recorded $duration s with sound (max volume $volume dB)"
