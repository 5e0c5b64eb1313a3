#!/usr/bin/env bash
# Runs inside the pristine system as an ordinary user (pristine-install.sh):
# the desktop it has (X server, window manager, session bus, sound server
# with something playing), then what a user does: download, install,
# record, uninstall. The video goes to OUT.
#   inside.sh QUORREL OUT
set -euo pipefail
DOWNLOAD="$1"
OUT="$2"
step() { echo "== $*"; }
fail() {
    echo "FAIL: $*" >&2
    for log in /tmp/recorder.log /tmp/uninstall.log; do
        [ -s "$log" ] && { echo "-- $log" >&2; cat "$log" >&2; }
    done
    exit 1
}

export XDG_RUNTIME_DIR="/tmp/runtime-$(id -u)"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# A display number free here and on the machine (their abstract sockets
# are shared): the X server picks it.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>/tmp/display 2>/tmp/xvfb.log &
XVFB=$!
for _ in $(seq 1 100); do [ -s /tmp/display ] && break; sleep 0.1; done
export DISPLAY=":$(cat /tmp/display)"
dbus-daemon --session --fork --print-address 3 3>/tmp/bus >/dev/null
DBUS_SESSION_BUS_ADDRESS="$(head -n 1 /tmp/bus)"
export DBUS_SESSION_BUS_ADDRESS
openbox >/dev/null 2>&1 &
pulseaudio --start --exit-idle-time=-1 >/dev/null 2>&1 || fail "the sound server did not start"
# What the computer plays while it records.
pactl load-module module-sine frequency=440 >/dev/null
cleanup() {
    pulseaudio --kill 2>/dev/null || true
    kill "$XVFB" 2>/dev/null || true
}
trap cleanup EXIT
before="$(mktemp)"
(cd "$HOME" && find . | sort) >"$before"
modules_before="$(pactl list short modules | cut -f2 | sort)"

step "Quorrel /autoinst"
cp "$DOWNLOAD" "$HOME/Quorrel"
"$HOME/Quorrel" /autoinst || fail "/autoinst exited $?"
DIR="$HOME/.local/share/Tavrix录屏软件"
[ -x "$DIR/Mirelcap" ] || fail "no recorder in $DIR"

step "record 3 s of an area with system sound (F6, drag, double-click, F6, F7)"
mkdir -p "$HOME/.local/share/Mirelcap"
printf '[video]\naudio_type=0\n' >"$HOME/.local/share/Mirelcap/config.ini"
(cd "$DIR" && exec ./Mirelcap) >/tmp/recorder.log 2>&1 &
RECORDER=$!
window_at() {
    local id
    for id in $(xdotool search --onlyvisible --pid "$2" 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)" || continue
        # shellcheck disable=SC2254
        case "${WIDTH}x${HEIGHT}" in $1)
            echo "$id"
            return 0
            ;;
        esac
    done
    return 1
}
wait_for() {
    for _ in $(seq 1 300); do
        window_at "$1" "$2" >/dev/null && return 0
        kill -0 "$2" 2>/dev/null || fail "$3: the program ended"
        sleep 0.1
    done
    fail "$3 did not appear"
}
# Its height follows what its rows hold.
wait_for "367x*" "$RECORDER" "the recorder's main window"
sleep 1
xdotool key F6
wait_for 1920x1080 "$RECORDER" "the selection overlay"
sleep 1
xdotool mousemove --sync 200 150 mousedown 1
for point in "400 300" "600 420" "840 510"; do
    # shellcheck disable=SC2086
    xdotool mousemove --sync $point
done
xdotool mouseup 1
sleep 0.5
xdotool mousemove --sync 500 320 click --repeat 2 --delay 80 1
wait_for 216x48 "$RECORDER" "the recording bar"
xdotool key F6
sleep 3
xdotool key F7
wait_for 367x36 "$RECORDER" "the saved-file notice"
VIDEO="$(find "$HOME/.local/share/Mirelcap" -name '*.mp4' | head -n 1)"
[ -n "$VIDEO" ] || fail "no video was saved"
cp "$VIDEO" "$OUT/"
kill "$RECORDER"
wait "$RECORDER" || true

step "uninstall with unin.exe"
(cd "$DIR" && exec ./unin.exe) >/tmp/uninstall.log 2>&1 &
UNIN=$!
wait_for 600x* "$UNIN" "the uninstaller's window"
click_in() {
    local id
    id="$(window_at 600x* "$UNIN")" || return 1
    xdotool mousemove --window "$id" "$1" "$2" click 1
}
# "卸载软件", then "退出" on the finish page.
click_in 300 325
for _ in $(seq 1 200); do [ -e "$DIR/Mirelcap" ] || break; sleep 0.1; done
[ ! -e "$DIR/Mirelcap" ] || fail "the uninstaller did not remove the recorder"
sleep 1
click_in 300 355
for _ in $(seq 1 100); do kill -0 "$UNIN" 2>/dev/null || break; sleep 0.1; done
kill -0 "$UNIN" 2>/dev/null && fail "the uninstaller did not end"
# It deletes itself, its unpacked files and the install folder once gone.
for _ in $(seq 1 100); do [ -e "$DIR" ] || [ -e "$HOME/.cache/quorrel" ] || break; sleep 0.1; done

step "nothing of ours is left"
rm -f "$HOME/Quorrel"
after="$(mktemp)"
# The user's recordings and the recorder's settings are the user's; the
# desktop's own caches are the desktop's, and so are its standard folders
# (what an entry put in them is listed on its own). On a new home fontconfig
# now and then writes its cache into its older folder, ~/.fontconfig.
(cd "$HOME" && find . | sort) |
    grep -v -e '^\./\.local/share/Mirelcap' -e '^\./\.cache/fontconfig' -e '^\./\.fontconfig' \
        -e '^\./\.config/pulse' \
        -e '^\./\.local/share$' -e '^\./\.local$' -e '^\./\.cache$' -e '^\./\.config$' \
        -e '^\./Desktop$' -e '^\./\.local/share/applications$' >"$after"
left="$(comm -13 "$before" "$after")"
[ -z "$left" ] || fail "left in the home folder: $(echo "$left" | tr '\n' ' ')"
modules_after="$(pactl list short modules | cut -f2 | sort)"
[ "$modules_before" = "$modules_after" ] ||
    fail "sound server modules left: $(comm -13 <(echo "$modules_before") <(echo "$modules_after") | tr '\n' ' ')"
echo "== done"
