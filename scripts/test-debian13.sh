#!/usr/bin/env bash
# The tests once more on Debian 13, in a Debian 13 system made from Debian's
# archive with the packages setup.sh installs (made once, kept outside the
# checkout): built there with its compiler and libraries into build-trixie/,
# then run on a virtual display with the same sound servers and a GNOME 48
# session. A subset, to keep the whole test command within CI's time: every
# reader of ffmpeg's output, each sound server, the GNOME session, the join,
# the end-to-end recordings, and what Debian 13 changed. Needs root.
# Usage: test-debian13.sh [ctest arguments, instead of the subset]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/pristine.sh"
source "$ROOT/scripts/debian13.sh"

SUBSET='^tst_(ffmpegoutput|ffmpegtool|ffmpegprocess|audiodevicelisting|elapsedtime|capturecommand'
SUBSET+='|picturestream|soundtrack|joincommand|dlgconcat|segmentfolder|endtoend|avsync|avsync_gnome'
SUBSET+='|wayland|sounddevicelost|soundunavailable|killedffmpeg|unfinishedrecording|clockstep'
SUBSET+='|desktophelpers|x11picturesource|singleinstance|unzip|tapi|installflow)$'

system="$(debian13_system)"
arguments=("$@")
[ ${#arguments[@]} -gt 0 ] || arguments=(-R "$SUBSET")
debian13_run "$system" -- xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
    bash "$ROOT/scripts/test-session.sh" "${arguments[@]}"
