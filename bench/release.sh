#!/usr/bin/env bash
# The bench's recordings on the system it runs on (run.sh runs it here and in
# the Debian 13 system): a moving 1920x1080 picture (with and without sound)
# and a still desktop recorded with plain ffmpeg, with Mirelcap (the program
# and its recording bar) and with SimpleScreenRecorder at matched settings,
# the program by sound server and on GNOME Wayland, and the installer's
# extraction against unzip. Writes the figures to FIGURES (JSON) and the
# extraction's lines to LINES for report.py. Without a display it runs on a
# virtual one with openbox and a private sound server; the peer recorder is
# installed here if missing. A headless GNOME Wayland session beside it takes
# the program's Wayland row. The build is MIRELCAP_BUILD's (build/).
# Usage: release.sh FIGURES LINES
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${MIRELCAP_BUILD:-$ROOT/build}"
FIGURES="$1"
LINES="$2"
BENCH="$BUILD/bench/recordbench"
[ -x "$BENCH" ] || { echo "Build first: bash scripts/setup.sh" >&2; exit 1; }
# The release each figure is said to come from.
BENCH_RELEASE="$(. /etc/os-release && echo "${ID^} ${VERSION_ID:-$VERSION_CODENAME}")"
export BENCH_RELEASE

if ! command -v simplescreenrecorder >/dev/null; then
    echo "$BENCH_RELEASE: installing SimpleScreenRecorder for the comparison ..."
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        simplescreenrecorder >/dev/null
fi

if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" bash "$0" "$@"
fi

source "$ROOT/scripts/sound-server.sh"
source "$ROOT/scripts/desktop-sound-servers.sh"
source "$ROOT/scripts/gnome-session.sh"
SESSION="$(mktemp -d /tmp/mirelcap-bench.XXXXXX)"
cleanup() {
    [ -n "${OPENBOX_PID:-}" ] && kill "$OPENBOX_PID" 2>/dev/null || true
    [ -n "${OWN_SOUND:-}" ] && stop_sound_server
    stop_desktop_sound_servers
    stop_gnome_session
    [ -n "${BENCH_KEEP:-}" ] || rm -rf "$SESSION" || echo "Could not remove all of $SESSION" >&2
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
# The sound servers desktops run beside it, for the rows by sound server.
start_stock_sound_server "$SESSION/stock"
BENCH_SOUND_SERVERS="stock=$STARTED_SOUND_SERVER"
start_pipewire_sound_server "$SESSION/pipewire"
export BENCH_SOUND_SERVERS="$BENCH_SOUND_SERVERS;pipewire=$STARTED_SOUND_SERVER;cardlike=$PULSE_SERVER"
# The Wayland desktop of the wayland row, at the X server's size.
if [ -z "${BENCH_ONLY_SERVERS:-}" ] && { [ -z "${BENCH_ROWS:-}" ] ||
    grep -qw wayland <<<"$BENCH_ROWS"; }; then
    start_gnome_session "$SESSION/gnome" 1920x1080
    export BENCH_GNOME_ENV="$GNOME_SESSION_ENV"
fi
# The recorder's first start on a server registers "virtual-audio-capturer"
# after a question; a returning user has it.
for server in $(tr ';' '\n' <<<"$BENCH_SOUND_SERVERS" | cut -d= -f2-); do
    PULSE_SERVER="$server" pactl list short sources | grep -q virtual-audio-capturer ||
        PULSE_SERVER="$server" pactl load-module module-remap-source \
            source_name=virtual-audio-capturer \
            master="$(PULSE_SERVER="$server" pactl get-default-sink).monitor" \
            source_properties=device.description=virtual-audio-capturer >/dev/null
done

# The benchmark runs beside a logging "ffmpeg", which the recorder prefers to
# the one on the PATH.
mkdir -p "$SESSION/bin" "$SESSION/out"
cp "$BENCH" "$SESSION/bin/recordbench"
cp "$BUILD/recorder/Mirelcap" "$BUILD/recorder/font.otf" "$BUILD/recorder/water.png" \
    "$SESSION/bin/"
cp "$ROOT/bench/ffmpeg-logger.sh" "$SESSION/bin/ffmpeg"
echo "$BENCH_RELEASE: uptime: $(uptime)"
python3 "$ROOT/bench/run.py" "$SESSION/bin" "$SESSION/out" "$FIGURES"

# The installer's extraction of its payload against a plain unzip, three times.
PAYLOAD="$BUILD/installer/payload.zip"
: >"$LINES"
if [ -x "$BUILD/bench/installbench" ] && [ -f "$PAYLOAD" ]; then
    for _ in 1 2 3; do
        rm -rf "$SESSION/installed" "$SESSION/unzipped"
        installer="$("$BUILD/bench/installbench" "$PAYLOAD" "$SESSION/installed")"
        start=$(date +%s.%N)
        unzip -q -o "$PAYLOAD" -d "$SESSION/unzipped"
        took=$(awk -v from="$start" -v to="$(date +%s.%N)" 'BEGIN { printf "%.3f", to - from }')
        echo "$BENCH_RELEASE: installer payload: $installer; plain unzip $took s" >>"$LINES"
    done
fi
[ -n "${BENCH_KEEP:-}" ] && echo "$BENCH_RELEASE: recordings kept in $SESSION/out"
true
