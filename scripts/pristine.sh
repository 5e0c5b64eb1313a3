#!/usr/bin/env bash
# Pristine Debian systems for tests: made once from Debian's archive, kept
# outside the checkout, and entered in a private mount namespace so nothing
# stays mounted on the machine. Sourced by test scripts; needs root.
#
#   pristine_root RELEASE PACKAGE...   prints the path of the kept system
#   pristine_run ROOT [--user NAME] [--bind HOSTPATH:PATH]... \
#                [--env NAME=VALUE]... -- COMMAND...
#   pristine_prune ROOT                removes the other kept systems of
#                                      ROOT's release that nothing runs in

# The archive this machine installs from, so the systems come from where its
# own packages do (a mirror or proxy set up here is honoured).
_pristine_mirror() {
    local kind="$1" uri
    uri="$(grep -rhsE '^[[:space:]]*(URIs:|deb[[:space:]])' /etc/apt/sources.list /etc/apt/sources.list.d/ |
        grep -E "debian${kind}/?([[:space:]]|$)" | grep -oE 'https?://[^[:space:]]+' | head -n1)"
    echo "${uri:-http://deb.debian.org/debian$kind}"
}

_pristine_sources() {
    local release="$1" main security
    main="$(_pristine_mirror "")"
    security="$(_pristine_mirror -security)"
    printf 'deb %s %s main\ndeb %s %s-updates main\ndeb %s %s-security main\n' \
        "$main" "$release" "$main" "$release" "$security" "$release"
}

_pristine_require_root() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "Pristine systems need root (mounts and a chroot): run this as root." >&2
        return 1
    fi
}

pristine_root() {
    local release="$1"
    shift
    _pristine_require_root || return 1
    case "$release" in
    bookworm | trixie) ;;
    *)
        echo "pristine_root: unknown release '$release' (bookworm or trixie)" >&2
        return 1
        ;;
    esac
    local dir="${MIRELCAP_PRISTINE_DIR:-/var/cache/mirelcap/pristine}" packages name root
    packages="$(printf '%s\n' "$@" | sort -u | grep -v '^$' | paste -sd, -)"
    name="$release-$(printf '%s\n%s\n' "$release" "$packages" | sha256sum | cut -c1-16)"
    root="$dir/$name"
    if [ ! -d "$root" ]; then
        mkdir -p "$dir" || return 1
        # One maker per system; the others wait and then find it made.
        (
            flock 9
            [ -d "$root" ] && exit 0
            # Whoever held the lock before us and died left only a temporary
            # folder; never descend into anything still mounted there.
            local stale
            for stale in "$dir/.making-$name".*; do
                [ -d "$stale" ] || continue
                findmnt -rn -o TARGET | grep -qF "$stale" && continue
                rm -rf --one-file-system "$stale"
            done
            local temporary
            temporary="$(mktemp -d "$dir/.making-$name.XXXXXX")" || exit 1
            # mktemp makes its folder private: the system's / must not be.
            chmod 755 "$temporary"
            echo "Making a Debian $release system in $root (once; later runs reuse it)" >&2
            if ! _pristine_sources "$release" |
                mmdebstrap --mode=root --variant=minbase \
                    ${packages:+--include="$packages"} "$release" "$temporary" - >&2; then
                echo "Could not make the Debian $release system (mmdebstrap failed)" >&2
                findmnt -rn -o TARGET | grep -qF "$temporary" || rm -rf --one-file-system "$temporary"
                exit 1
            fi
            mv -T "$temporary" "$root"
        ) 9>"$dir/.lock-$name" || return 1
    fi
    echo "$root"
}

# Runs as root in the new mount namespace: mounts, then drops into the system.
_pristine_enter() {
    set -euo pipefail
    local root="$1" user="$2" nbinds="$3"
    shift 3
    local binds=("${@:1:$nbinds}")
    shift "$nbinds"
    local nenv="$1"
    shift
    local environment=("${@:1:$nenv}")
    shift "$nenv"
    mount --bind "$root" "$root"
    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys"
    mount --rbind /dev "$root/dev"
    local bind host inside
    for bind in "${binds[@]}"; do
        host="${bind%%:*}"
        inside="$root/${bind#*:}"
        if [ -d "$host" ]; then
            mkdir -p "$inside"
        else
            mkdir -p "$(dirname "$inside")"
            [ -e "$inside" ] || touch "$inside"
        fi
        mount --rbind "$host" "$inside"
    done
    local path="/usr/local/bin:/usr/bin:/bin:/usr/local/sbin:/usr/sbin:/sbin"
    if [ -z "$user" ]; then
        exec chroot "$root" /usr/bin/env -i HOME=/root USER=root LOGNAME=root PATH="$path" \
            LANG=C.UTF-8 "${environment[@]}" "$@"
    fi
    local entry uid gid home
    entry="$(grep "^$user:" "$root/etc/passwd")"
    uid="$(cut -d: -f3 <<<"$entry")"
    gid="$(cut -d: -f4 <<<"$entry")"
    home="$(cut -d: -f6 <<<"$entry")"
    exec chroot --userspec="$uid:$gid" --groups="$gid" "$root" /usr/bin/env -i \
        HOME="$home" USER="$user" LOGNAME="$user" PATH="$path" LANG=C.UTF-8 \
        "${environment[@]}" sh -c 'cd "$HOME" && exec "$@"' sh "$@"
}

pristine_run() {
    local root="$1"
    shift
    _pristine_require_root || return 1
    if [ ! -x "$root/usr/bin/env" ]; then
        echo "pristine_run: $root is not a system made by pristine_root" >&2
        return 1
    fi
    local user="" binds=() environment=()
    while [ $# -gt 0 ]; do
        case "$1" in
        --user)
            user="$2"
            shift 2
            ;;
        --bind)
            [[ "$2" == *:/* ]] || {
                echo "pristine_run: --bind wants HOSTPATH:/PATH, not '$2'" >&2
                return 1
            }
            binds+=("$2")
            shift 2
            ;;
        --env)
            [[ "$2" == [A-Za-z_]*=* ]] || {
                echo "pristine_run: --env wants NAME=VALUE, not '$2'" >&2
                return 1
            }
            environment+=("$2")
            shift 2
            ;;
        --)
            shift
            break
            ;;
        *)
            echo "pristine_run: unknown option '$1' (the command follows --)" >&2
            return 1
            ;;
        esac
    done
    [ $# -gt 0 ] || {
        echo "pristine_run: no command given after --" >&2
        return 1
    }
    if [ -n "$user" ] && ! grep -q "^$user:" "$root/etc/passwd"; then
        [[ "$user" =~ ^[a-z_][a-z0-9_-]*$ ]] || {
            echo "pristine_run: '$user' is not a user name" >&2
            return 1
        }
        # Two runs may add users to one kept system at once.
        (
            flock 9
            grep -q "^$user:" "$root/etc/passwd" ||
                chroot "$root" /usr/sbin/useradd --create-home --shell /bin/bash "$user"
        ) 9>"$root/.pristine-users.lock" || return 1
    fi
    # Held shared while anything runs inside (servers it leaves behind
    # included), so pristine_prune leaves a system in use alone.
    flock --shared "$root" unshare --mount --propagation private -- \
        bash -c "$(declare -f _pristine_enter); _pristine_enter \"\$@\"" \
        pristine "$root" "$user" "${#binds[@]}" "${binds[@]}" "${#environment[@]}" "${environment[@]}" "$@"
}

# A changed package list makes a new system: the old ones of a caller that
# keeps its systems in a folder of its own go, once nothing runs in them.
pristine_prune() {
    local keep="$1" old release
    release="$(basename "$keep" | cut -d- -f1)"
    for old in "$(dirname "$keep")/$release"-*; do
        [ -d "$old" ] && [ "$old" != "$keep" ] || continue
        flock --exclusive --nonblock "$old" rm -rf --one-file-system "$old" ||
            echo "Kept $old: something still runs in it" >&2
    done
}
