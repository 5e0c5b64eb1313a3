#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test on a virtual X
# display with a window manager and a private sound server; then the tests
# again on Debian 13, in a system of its own (test-debian13.sh). With
# arguments (ctest's, to pick tests), only this machine's run.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

status=0
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
    bash "$ROOT/scripts/test-session.sh" "$@" || status=$?
if [ $# -eq 0 ]; then
    echo "The tests on Debian 13:"
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo bash "$ROOT/scripts/test-debian13.sh" || status=$?
fi
exit "$status"
