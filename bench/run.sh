#!/usr/bin/env bash
# Records a moving 1920x1080 picture with sound with plain ffmpeg (the bar's
# own command), with Mirelcap's recording bar and with SimpleScreenRecorder at
# matched settings, and prints their figures side by side. Takes about ten
# minutes. Without a display it runs on a virtual one with openbox and a
# private sound server; the peer recorder is installed here if missing.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BENCH="$ROOT/build/bench/recordbench"
[ -x "$BENCH" ] || { echo "Build first: bash scripts/setup.sh" >&2; exit 1; }

if ! command -v simplescreenrecorder >/dev/null; then
    echo "Installing SimpleScreenRecorder for the comparison ..."
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
        simplescreenrecorder >/dev/null
fi

if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" bash "$0" "$@"
fi

source "$ROOT/scripts/sound-server.sh"
SESSION="$(mktemp -d /tmp/mirelcap-bench.XXXXXX)"
cleanup() {
    [ -n "${PLAYER_PID:-}" ] && kill "$PLAYER_PID" 2>/dev/null || true
    [ -n "${OPENBOX_PID:-}" ] && kill "$OPENBOX_PID" 2>/dev/null || true
    [ -n "${OWN_SOUND:-}" ] && stop_sound_server
    [ -z "${BENCH_KEEP:-}" ] && rm -rf "$SESSION"
}
trap cleanup EXIT
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window; then
    HOME="$SESSION" openbox >/dev/null 2>&1 &
    OPENBOX_PID=$!
fi
if [ -z "${PULSE_SERVER:-}" ]; then
    start_sound_server "$SESSION/pulse"
    OWN_SOUND=1
fi
pactl list short sources | grep -q virtual-audio-capturer ||
    pactl load-module module-remap-source source_name=virtual-audio-capturer \
        master="$(pactl get-default-sink).monitor" \
        source_properties=device.description=virtual-audio-capturer >/dev/null

# The moving picture, with a marker for the sound offset: every 5 s the
# screen turns white and a 1 kHz tone sounds for 0.3 s. Without the two
# variables ffplay itself takes a whole core.
MARK="lt(mod(t,5),0.3)"
SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 ffplay -loglevel error -fs \
    -f lavfi "testsrc2=size=1920x1080:rate=30,drawbox=color=white:t=fill:enable='$MARK'[out0];$(
    )aevalsrc='if($MARK,0.7*sin(2*PI*1000*t),0)':s=44100:c=stereo[out1]" &
PLAYER_PID=$!
sleep 3

# The benchmark runs beside a logging "ffmpeg", which the recorder prefers to
# the one on the PATH.
mkdir -p "$SESSION/bin" "$SESSION/out"
cp "$BENCH" "$SESSION/bin/recordbench"
cp "$ROOT/build/recorder/Mirelcap" "$ROOT/build/recorder/font.otf" "$ROOT/build/recorder/water.png" \
    "$SESSION/bin/"
cp "$ROOT/bench/ffmpeg-logger.sh" "$SESSION/bin/ffmpeg"
echo "Uptime: $(uptime)"
python3 "$ROOT/bench/run.py" "$SESSION/bin" "$SESSION/out"

# The installer's extraction of its payload against a plain unzip, three times.
PAYLOAD="$ROOT/build/installer/payload.zip"
if [ -x "$ROOT/build/bench/installbench" ] && [ -f "$PAYLOAD" ]; then
    for _ in 1 2 3; do
        rm -rf "$SESSION/installed" "$SESSION/unzipped"
        installer="$("$ROOT/build/bench/installbench" "$PAYLOAD" "$SESSION/installed")"
        start=$(date +%s.%N)
        unzip -q -o "$PAYLOAD" -d "$SESSION/unzipped"
        took=$(awk -v from="$start" -v to="$(date +%s.%N)" 'BEGIN { printf "%.3f", to - from }')
        echo "installer payload: $installer; plain unzip $took s"
    done
fi
[ -n "${BENCH_KEEP:-}" ] && echo "Recordings kept in $SESSION/out"
true
