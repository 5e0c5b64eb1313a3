#!/usr/bin/env bash
# Runs inside the virtual display started by run.sh.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/sound-server.sh"
RECORDER="$1"

SESSION="$(mktemp -d /tmp/mirelcap-run.XXXXXX)"
cleanup() {
    [ -n "${RECORDER_PID:-}" ] && kill "$RECORDER_PID" 2>/dev/null || true
    stop_sound_server
    [ -n "${OPENBOX_PID:-}" ] && kill "$OPENBOX_PID" 2>/dev/null || true
}
trap cleanup EXIT

openbox >/dev/null 2>&1 &
OPENBOX_PID=$!
start_sound_server "$SESSION/pulse"
echo "Virtual display $DISPLAY with openbox and a private sound server ($PULSE_SERVER)."

cd "$(dirname "$RECORDER")"
"$RECORDER" &
RECORDER_PID=$!
sleep 4
SHOT="$SESSION/screen.png"
import -window root "$SHOT"
echo "The recorder is running (process $RECORDER_PID); a screenshot of the display: $SHOT"
sleep 2
echo "Closing the recorder."
