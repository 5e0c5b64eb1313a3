#!/usr/bin/env bash
# Installs what is missing, builds, and starts the recorder. Without a
# display it shows the main job instead: on a virtual display (with a window
# manager and a private sound server) it records a few seconds of an area
# with the keys a user would press and prints the saved video.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

RECORDER="$BUILD/recorder/Mirelcap"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    cd "$(dirname "$RECORDER")"
    exec "$RECORDER"
fi

echo "No display found: recording a short demonstration on a virtual display."
exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
    bash "$ROOT/scripts/run-virtual.sh" "$RECORDER"
