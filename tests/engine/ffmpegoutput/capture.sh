#!/usr/bin/env bash
# Writes what this machine's ffmpeg prints to each of the recorder's readers
# of its output into tests/engine/ffmpegoutput/<ffmpeg release>/, from small
# inputs made on the spot. Run once per release (on Debian 12 and in a
# Debian 13 system), with the test sound server running (PULSE_SERVER).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
release="$(ffmpeg -version | sed -n 's/^ffmpeg version \([0-9]*\.[0-9]*\).*/\1/p')"
out="$here/ffmpeg-$release"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
quiet=(-hide_banner -nostdin -v error -y)

# A segment as the recorder writes one (H.264 in MP4, a frame slot of 1001
# ticks at 30000/1001), and sound files as its sound runs write them: one
# with samples, one killed before its first.
ffmpeg "${quiet[@]}" -f lavfi -i testsrc=size=64x48:rate=30000/1001 -frames:v 5 \
    -c:v libx264 -pix_fmt yuv420p "$work/segment.mp4"
ffmpeg "${quiet[@]}" -f lavfi -i sine=sample_rate=48000:duration=0.1 -ac 2 -c:a pcm_s16le \
    -f matroska "$work/sound.mka"
ffmpeg "${quiet[@]}" -f lavfi -i sine=sample_rate=48000 -frames:a 0 -ac 2 -c:a pcm_s16le \
    -f matroska "$work/silent.mka"

# The packet listings (the command PacketListing runs); a file without
# packets makes ffmpeg fail, which the reader must take as no sound.
listing=(-hide_banner -nostdin -nostats -v error -c copy -f framemd5 -)
ffmpeg -i "$work/segment.mp4" -map 0:v:0 "${listing[@]}" >"$out/segment.framemd5" 2>&1
ffmpeg -i "$work/sound.mka" -map 0:a:0 "${listing[@]}" >"$out/sound.framemd5" 2>&1
ffmpeg -i "$work/silent.mka" -map 0:a:0 "${listing[@]}" >"$out/silent.framemd5" 2>&1 || true

# The device listing, with and without a sound server.
ffmpeg -hide_banner -sources pulse >"$out/sources.txt" 2>&1 || true
PULSE_SERVER=unix:/nonexistent ffmpeg -hide_banner -sources pulse >"$out/sources-no-server.txt" 2>&1 || true

# A sound run's log (its input's start) and a capture's stats lines (the
# bar's clock); the stats come every half second, so the run lasts over one.
ffmpeg -hide_banner -nostdin -y -f pulse -fragment_size 1920 -i microphone -t 1.2 -c:a pcm_s16le \
    -f matroska "$work/run.mka" >"$out/sound-run.txt" 2>&1
ffmpeg -hide_banner -nostdin -y -re -f lavfi -i testsrc=size=64x48:rate=10 -t 2.2 -c:v libx264 -tune zerolatency \
    "$work/capture.mp4" 2>&1 | tr '\r' '\n' >"$out/capture-run.txt"

# A join's reports for programs.
printf "file '%s'\nfile '%s'\n" "$work/segment.mp4" "$work/segment.mp4" >"$work/list.txt"
ffmpeg -y -nostats -progress pipe:1 -f concat -safe 0 -i "$work/list.txt" -map 0:v:0 -c:v copy \
    "$work/joined.mp4" >"$out/join-progress.txt" 2>/dev/null
echo "Wrote $out"
