#!/usr/bin/env bash
# Builds, then runs the demonstration of run.sh on a virtual display and keeps
# the README's screenshots (main window, overlay, recording bar, notice), in
# the recorder's own Chinese and, in en/, in English.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

for language in zh en; do
    shots="$ROOT/docs/screenshots"
    [ "$language" = en ] && shots="$shots/en"
    MIRELCAP_LANGUAGE="$language" xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
        bash "$ROOT/scripts/run-virtual.sh" "$BUILD/recorder/Mirelcap" "$shots"
done
