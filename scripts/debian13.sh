#!/usr/bin/env bash
# The kept Debian 13 system the Debian 13 suite and the bench run in: made
# once from Debian's archive with the packages setup.sh installs there, and
# entered with this checkout, /tmp and the machine's compiler cache, building
# into build-trixie/ first. Sourced (after pristine.sh); needs root.
#
#   debian13_system                  prints the system's path, made when missing
#   debian13_run SYSTEM [--env NAME=VALUE]... -- COMMAND...
#                                    builds there, then runs COMMAND as root

debian13_system() {
    local root="${ROOT:?}" packages system
    mapfile -t packages < <(MIRELCAP_SETUP=packages MIRELCAP_RELEASE=trixie \
        bash -c 'source "$0"; printf "%s\n" "${PACKAGES[@]}"' "$root/scripts/setup.sh")
    # A folder of the suite's own, so only its outdated systems are pruned.
    # ps for the tests that look at processes; minbase has no procps.
    system="$(MIRELCAP_PRISTINE_DIR="${MIRELCAP_PRISTINE_DIR:-/var/cache/mirelcap/pristine}/debian13-suite" \
        pristine_root trixie "${packages[@]}" procps)" || return 1
    pristine_prune "$system"
    echo "$system"
}

debian13_run() {
    local system="$1" root="${ROOT:?}" environment=()
    shift
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        [ "$1" = --env ] || {
            echo "debian13_run: unknown option '$1' (the command follows --)" >&2
            return 1
        }
        environment+=(--env "$2")
        shift 2
    done
    shift
    # The compiler cache is the machine's, so a rebuild after a small change
    # is quick; the checkout and /tmp are the machine's too, so paths and
    # display numbers (whose sockets the host and the system share) agree.
    local ccache_dir="${CCACHE_DIR:-$(ccache -k cache_dir 2>/dev/null || echo "$HOME/.cache/ccache")}"
    mkdir -p "$ccache_dir"
    # shellcheck disable=SC2016 # expanded inside the Debian 13 system
    pristine_run "$system" --bind "$root:$root" --bind /tmp:/tmp --bind "$ccache_dir:/var/cache/ccache" \
        --env CCACHE_DIR=/var/cache/ccache --env MIRELCAP_BUILD="$root/build-trixie" \
        --env "CI=${CI:-}" "${environment[@]}" -- bash -c '
            set -euo pipefail
            # D-Bus needs the machine id that mmdebstrap leaves empty.
            [ -s /etc/machine-id ] || dbus-uuidgen >/etc/machine-id
            echo "Debian $(cat /etc/debian_version): building into $MIRELCAP_BUILD"
            source "$0/scripts/setup.sh"
            exec "$@"' "$root" "$@"
}
