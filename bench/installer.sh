#!/usr/bin/env bash
# The installer's figures on a bare system: the size of the one file users
# download, its start-up time to the first page on a pristine Debian 12
# (first start, which unpacks the installer's own files, and a later one),
# and "Quorrel /autoinst" against a plain unzip of the same payload there.
# Run by run.sh or alone; needs root and a built
# build/installer/Quorrel.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/pristine.sh"
QUORREL="$ROOT/build/installer/Quorrel"
PAYLOAD="$ROOT/build/installer/payload.zip"
[ -f "$QUORREL" ] && [ -f "$PAYLOAD" ] || { echo "Build first: bash scripts/setup.sh" >&2; exit 1; }
# The same system as the pristine install test.
SYSTEM="$(pristine_root bookworm xvfb xauth openbox pulseaudio pulseaudio-utils xdotool \
    dbus fontconfig libgl1 libegl1)"
WORK="$(mktemp -d /tmp/mirelcap-installbench.XXXXXX)"
USER_NAME="bench$(date +%s%N | tail -c 9)"
trap 'chroot "$SYSTEM" /usr/sbin/userdel --remove "$USER_NAME" 2>/dev/null || true; rm -rf "$WORK"' EXIT
mkdir -m 1777 "$WORK/tmp" "$WORK/out"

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

echo "installer size: $(stat -c %s "$QUORREL") bytes ($(awk -v b="$(stat -c %s "$QUORREL")" 'BEGIN { printf "%.1f", b / 1048576 }') MiB)"
pristine_run "$SYSTEM" --user "$USER_NAME" --bind "$QUORREL:/opt/bench/Quorrel" \
    --bind "$WORK/inside.sh:/opt/bench/inside.sh" \
    --bind "$WORK/tmp:/tmp" -- bash /opt/bench/inside.sh
# The system has no unzip: the same archive unpacked here, on the same disk.
for _ in 1 2 3; do
    rm -rf "$WORK/unzipped"
    start=$(date +%s.%N)
    unzip -q "$PAYLOAD" -d "$WORK/unzipped"
    echo "plain unzip of the payload: $(awk -v from="$start" -v to="$(date +%s.%N)" \
        'BEGIN { printf "%.3f", to - from }') s"
done
