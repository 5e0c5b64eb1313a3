#!/usr/bin/env bash
# Installs what is missing, builds, and starts the recorder. Without a
# display it starts a virtual one (with a window manager and a private sound
# server), runs the recorder there for a while and saves a screenshot.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

RECORDER="$BUILD/recorder/Mirelcap"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    cd "$(dirname "$RECORDER")"
    exec "$RECORDER"
fi

echo "No display found: starting the recorder on a virtual display."
exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
    bash "$ROOT/scripts/run-virtual.sh" "$RECORDER"
