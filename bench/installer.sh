#!/usr/bin/env bash
# The installer's figures on bare systems: the size of the one file users
# download, then on a pristine Debian 12 and 13 (the systems of the pristine
# install tests) its start-up time to the first page (first start, which
# unpacks the installer's own files, and a later one) and "Quorrel /autoinst"
# against a plain unzip of the same payload by the same release's unzip.
# Every release's users get the one file built here (build/installer/), as
# it needs only a C library as new as Debian 12's. Run by run.sh or alone;
# needs root and a built build/installer/Quorrel.
# Usage: installer.sh [bookworm|trixie]... (bookworm unless given)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/pristine.sh"
source "$ROOT/scripts/debian13.sh"
QUORREL="$ROOT/build/installer/Quorrel"
PAYLOAD="$ROOT/build/installer/payload.zip"
[ -f "$QUORREL" ] && [ -f "$PAYLOAD" ] || { echo "Build first: bash scripts/setup.sh" >&2; exit 1; }
[ $# -gt 0 ] || set -- bookworm
WORK="$(mktemp -d /tmp/mirelcap-installbench.XXXXXX)"
USER_NAME="bench$(date +%s%N | tail -c 9)"
SYSTEMS=()
trap 'for system in "${SYSTEMS[@]}"; do chroot "$system" /usr/sbin/userdel --remove "$USER_NAME" 2>/dev/null || true; done; rm -rf "$WORK"' EXIT

cat >"$WORK/inside.sh" <<'INSIDE'
set -euo pipefail
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>/tmp/display 2>/dev/null &
XVFB=$!
for _ in $(seq 1 100); do [ -s /tmp/display ] && break; sleep 0.1; done
export DISPLAY=":$(cat /tmp/display)" QUORREL_SERVICE_URL=http://127.0.0.1:9
openbox >/dev/null 2>&1 &
sleep 1
now() { date +%s.%N; }
since() { awk -v from="$1" -v to="$(now)" 'BEGIN { printf "%.3f", to - from }'; }
# Seconds from the start to the installer's window on the screen.
first_page() {
    local start pid
    start="$(now)"
    ./Quorrel >/dev/null 2>&1 &
    pid=$!
    until xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do sleep 0.01; done
    since "$start"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}
cd "$HOME"
cp /opt/bench/Quorrel .
for round in 1 2 3; do
    rm -rf "$HOME/.cache/quorrel"
    cold="$(first_page)"
    warm="$(first_page)"
    echo "first page: first start $cold s, later start $warm s"
done
for round in 1 2 3; do
    rm -rf "$HOME/.local/share/Tavrix录屏软件" "$HOME/.local/share/applications" "$HOME/Desktop"
    start="$(now)"
    ./Quorrel /autoinst >/dev/null 2>&1 || echo "the install failed"
    echo "install: Quorrel /autoinst $(since "$start") s"
done
kill "$XVFB"
INSIDE

echo "installer size: $(stat -c %s "$QUORREL") bytes ($(awk -v b="$(stat -c %s "$QUORREL")" 'BEGIN { printf "%.1f", b / 1048576 }') MiB), the one file for Debian 12 and 13"
here="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
for release in "$@"; do
    case "$release" in
    bookworm) name="Debian 12" ;;
    trixie) name="Debian 13" ;;
    *)
        echo "installer.sh: unknown release '$release' (bookworm or trixie)" >&2
        exit 1
        ;;
    esac
    # The same system as the pristine install test.
    system="$(pristine_root "$release" xvfb xauth openbox pulseaudio pulseaudio-utils xdotool \
        dbus fontconfig libgl1 libegl1)"
    SYSTEMS+=("$system")
    rm -rf "$WORK/tmp" "$WORK/unzipped"
    mkdir -m 1777 "$WORK/tmp"
    pristine_run "$system" --user "$USER_NAME" --bind "$QUORREL:/opt/bench/Quorrel" \
        --bind "$WORK/inside.sh:/opt/bench/inside.sh" \
        --bind "$WORK/tmp:/tmp" -- bash /opt/bench/inside.sh | sed "s/^/$name: /"
    # That system has no unzip: the same archive unpacked on the same disk by
    # the unzip of the same release, here or in the kept Debian 13 system.
    unzip=(bash -c)
    if [ "$release" = trixie ] && [ "$here" != trixie ]; then
        unzip=(pristine_run "$(debian13_system)" --bind /tmp:/tmp --bind "$ROOT:$ROOT" -- bash -c)
    elif [ "$release" != "$here" ]; then
        name="$name (the unzip of this machine's $here)"
    fi
    # shellcheck disable=SC2016 # expanded by the unzip's own shell
    "${unzip[@]}" 'for _ in 1 2 3; do
            rm -rf "$1"
            start=$(date +%s.%N)
            unzip -q "$0" -d "$1"
            echo "plain unzip of the payload: $(awk -v from="$start" -v to="$(date +%s.%N)" \
                "BEGIN { printf \"%.3f\", to - from }") s"
        done' "$PAYLOAD" "$WORK/unzipped" | sed "s/^/$name: /"
done
