#!/usr/bin/env bash
# Runs inside the virtual display: starts openbox and a private PulseAudio
# daemon (a silent speaker and a sine-wave microphone, the default
# PULSE_SERVER), then the sound servers desktops run (stock PulseAudio and
# PipeWire, named with it in MIRELCAP_SOUND_SERVERS), then ctest.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/sound-server.sh"
source "$ROOT/scripts/desktop-sound-servers.sh"
source "$ROOT/scripts/gnome-session.sh"
source "$ROOT/scripts/kde-session.sh"

# The tests check the programs' own texts, which are Chinese, whatever the
# machine's locale; the tests of the English texts unset this themselves.
export MIRELCAP_LANGUAGE=zh

SESSION="$(mktemp -d /tmp/mirelcap-tests.XXXXXX)"
cleanup() {
    stop_sound_server
    stop_desktop_sound_servers
    stop_gnome_session
    stop_kde_session
    [ -n "${OPENBOX_PID:-}" ] && kill "$OPENBOX_PID" 2>/dev/null || true
    # A folder left behind must not turn the tests' result into a failure.
    rm -rf "$SESSION" || echo "Could not remove all of $SESSION" >&2
}
trap cleanup EXIT

HOME="$SESSION/home" openbox >/dev/null 2>&1 &
OPENBOX_PID=$!
start_sound_server "$SESSION/pulse"
# A server that does not start is named without an address: its rows fail,
# the other tests run.
start_stock_sound_server "$SESSION/stock" || STARTED_SOUND_SERVER=""
MIRELCAP_SOUND_SERVERS="stock=$STARTED_SOUND_SERVER"
start_pipewire_sound_server "$SESSION/pipewire" || STARTED_SOUND_SERVER=""
export MIRELCAP_SOUND_SERVERS="$MIRELCAP_SOUND_SERVERS;pipewire=$STARTED_SOUND_SERVER;cardlike=$PULSE_SERVER"

# A GNOME Wayland desktop for the recorder's Wayland rows; one that does not
# start is named empty: those rows fail, the others run.
start_gnome_session "$SESSION/gnome" || GNOME_SESSION_ENV=""
export MIRELCAP_GNOME_SESSION="${GNOME_SESSION_ENV:-}"
# The same for a KDE Plasma Wayland desktop.
start_kde_session "$SESSION/kde" || KDE_SESSION_ENV=""
export MIRELCAP_KDE_SESSION="${KDE_SESSION_ENV:-}"

cd "${MIRELCAP_BUILD:-$ROOT/build}"
ctest --output-on-failure -j2 --timeout 600 "$@"
