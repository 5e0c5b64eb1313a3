#!/usr/bin/env bash
# Runs inside the virtual display: starts openbox and a private PulseAudio
# daemon (a silent speaker and a sine-wave microphone), then ctest.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/sound-server.sh"

SESSION="$(mktemp -d /tmp/mirelcap-tests.XXXXXX)"
cleanup() {
    stop_sound_server
    [ -n "${OPENBOX_PID:-}" ] && kill "$OPENBOX_PID" 2>/dev/null || true
    rm -rf "$SESSION"
}
trap cleanup EXIT

HOME="$SESSION/home" openbox >/dev/null 2>&1 &
OPENBOX_PID=$!
start_sound_server "$SESSION/pulse"

cd "$ROOT/build"
ctest --output-on-failure -j2 --timeout 600 "$@"
