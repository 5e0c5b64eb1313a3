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

SUBSET='^tst_(ffmpegoutput|ffmpegtool|ffmpegprocess|audiodevicelisting|elapsedtime|capturecommand'
SUBSET+='|picturestream|soundtrack|joincommand|dlgconcat|segmentfolder|endtoend|avsync|avsync_gnome'
SUBSET+='|wayland|sounddevicelost|soundunavailable|killedffmpeg|unfinishedrecording|clockstep'
SUBSET+='|desktophelpers|x11picturesource|singleinstance|unzip|tapi|installflow)$'

mapfile -t packages < <(MIRELCAP_SETUP=packages MIRELCAP_RELEASE=trixie bash -c 'source "$0"; printf "%s\n" "${PACKAGES[@]}"' \
    "$ROOT/scripts/setup.sh")
# A folder of the suite's own, so only its outdated systems are pruned.
export MIRELCAP_PRISTINE_DIR="${MIRELCAP_PRISTINE_DIR:-/var/cache/mirelcap/pristine}/debian13-suite"
# ps for the tests that look at processes; minbase has no procps.
system="$(pristine_root trixie "${packages[@]}" procps)"
pristine_prune "$system"

# The compiler cache is the machine's, so a rebuild after a small change is
# quick; the checkout and /tmp are the machine's too, so paths and display
# numbers (whose sockets the host and the system share) agree.
ccache_dir="${CCACHE_DIR:-$(ccache -k cache_dir 2>/dev/null || echo "$HOME/.cache/ccache")}"
mkdir -p "$ccache_dir"
arguments=("$@")
[ ${#arguments[@]} -gt 0 ] || arguments=(-R "$SUBSET")
# shellcheck disable=SC2016 # expanded inside the Debian 13 system
pristine_run "$system" --bind "$ROOT:$ROOT" --bind /tmp:/tmp --bind "$ccache_dir:/var/cache/ccache" \
    --env CCACHE_DIR=/var/cache/ccache --env MIRELCAP_BUILD="$ROOT/build-trixie" \
    --env "CI=${CI:-}" -- bash -c '
        set -euo pipefail
        # D-Bus needs the machine id that mmdebstrap leaves empty.
        [ -s /etc/machine-id ] || dbus-uuidgen >/etc/machine-id
        echo "Debian $(cat /etc/debian_version): building into $MIRELCAP_BUILD"
        source "$0/scripts/setup.sh"
        exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
            bash "$0/scripts/test-session.sh" "${@}"' "$ROOT" "${arguments[@]}"
