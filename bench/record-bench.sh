#!/usr/bin/env bash
# Records a moving 1920x1080 picture for 20 s through the recording bar and
# with the same ffmpeg command started directly, and prints frame rates,
# duplicates, CPU, memory, latencies and the join against a plain copy.
# Without a display it runs on a virtual one with a private sound server.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BENCH="$ROOT/build/bench/recordbench"
[ -x "$BENCH" ] || { echo "Build first: bash scripts/setup.sh" >&2; exit 1; }

if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" bash "$0" "$@"
fi

source "$ROOT/scripts/sound-server.sh"
SESSION="$(mktemp -d /tmp/mirelcap-bench.XXXXXX)"
cleanup() {
    [ -n "${PLAYER_PID:-}" ] && kill "$PLAYER_PID" 2>/dev/null || true
    [ -n "${OWN_SOUND:-}" ] && stop_sound_server
    rm -rf "$SESSION"
}
trap cleanup EXIT
if [ -z "${PULSE_SERVER:-}" ]; then
    start_sound_server "$SESSION/pulse"
    OWN_SOUND=1
fi
pactl list short sources | grep -q virtual-audio-capturer ||
    pactl load-module module-remap-source source_name=virtual-audio-capturer \
        master="$(pactl get-default-sink).monitor" \
        source_properties=device.description=virtual-audio-capturer >/dev/null

# Without the two variables ffplay itself takes a whole core.
SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 ffplay -loglevel error -fs -an \
    -f lavfi -i testsrc2=size=1920x1080:rate=30 &
PLAYER_PID=$!
sleep 2
cd "$ROOT/build/recorder"
"$BENCH"
