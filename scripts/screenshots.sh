#!/usr/bin/env bash
# Builds, then runs the demonstration of run.sh on a virtual display and keeps
# the README's screenshots (main window, overlay, recording bar, notice).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
    bash "$ROOT/scripts/run-virtual.sh" "$BUILD/recorder/Mirelcap" "$ROOT/docs/screenshots"
