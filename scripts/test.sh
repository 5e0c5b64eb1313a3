#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test on a virtual X
# display with a window manager and a private sound server.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
    bash "$ROOT/scripts/test-session.sh" "$@"
