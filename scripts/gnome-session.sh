#!/usr/bin/env bash
# A GNOME Wayland session without a screen or a GPU, as the tests' Wayland
# desktop: its own session bus and runtime folder, PipeWire with WirePlumber
# and its PulseAudio server (GNOME's sound), mutter headless on one virtual
# monitor (1280x720 unless a size is given) with Xwayland, and the desktop
# portal with GNOME's backend. Writes the session's environment to
# <dir>/session.env (NAME=value lines) and sets GNOME_SESSION_ENV to it.
# Needs desktop-sound-servers.sh. Usage: start_gnome_session DIR [WxH]
GNOME_SESSION_PIDS=()

start_gnome_session() {
    local dir="$1" size="${2:-1280x720}"
    GNOME_SESSION_DIR="$dir"
    mkdir -p "$dir/home" "$dir/runtime"
    chmod 700 "$dir/runtime"
    local bus="unix:path=$dir/runtime/bus"
    local -a env=(env -u DISPLAY -u PULSE_SERVER HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime"
        DBUS_SESSION_BUS_ADDRESS="$bus" XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland
        WAYLAND_DISPLAY=wayland-0)
    start_session_bus_and_pipewire "$dir" GNOME_SESSION_PIDS "${env[@]}" || return 1
    "${env[@]}" mutter --headless --virtual-monitor "$size" --wayland \
        --wayland-display=wayland-0 >"$dir/mutter.log" 2>&1 &
    GNOME_SESSION_PIDS+=($!)
    local display=""
    for _ in $(seq 1 100); do
        display="$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$dir/mutter.log")"
        [ -n "$display" ] && [ -S "$dir/runtime/wayland-0" ] && break
        sleep 0.1
    done
    if [ -z "$display" ]; then
        echo "mutter did not start:" >&2
        cat "$dir/mutter.log" >&2
        return 1
    fi
    "${env[@]}" dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP \
        XDG_RUNTIME_DIR XDG_SESSION_TYPE DISPLAY="$display"
    "${env[@]}" /usr/libexec/xdg-desktop-portal-gnome >"$dir/portal-gnome.log" 2>&1 &
    GNOME_SESSION_PIDS+=($!)
    # The portal asks for its backend at once: before the backend holds its
    # name, D-Bus would start a second copy, and mutter 48 gives its screen
    # to the newest, leaving the first without ScreenCast.
    if ! "${env[@]}" timeout 20 gdbus wait --session org.freedesktop.impl.portal.desktop.gnome; then
        echo "GNOME's portal backend did not start:" >&2
        cat "$dir/portal-gnome.log" >&2
        return 1
    fi
    "${env[@]}" /usr/libexec/xdg-desktop-portal >"$dir/portal.log" 2>&1 &
    GNOME_SESSION_PIDS+=($!)
    wait_for_portal_and_sound "$dir" "${env[@]}" || return 1
    # Paths are absolute, so a client needs no runtime folder of the session.
    cat >"$dir/session.env" <<ENV
DBUS_SESSION_BUS_ADDRESS=$bus
XDG_CURRENT_DESKTOP=GNOME
XDG_SESSION_TYPE=wayland
WAYLAND_DISPLAY=$dir/runtime/wayland-0
DISPLAY=$display
XAUTHORITY=$(ls "$dir"/runtime/.mutter-Xwaylandauth.* 2>/dev/null | head -n 1)
PULSE_SERVER=$STARTED_SOUND_SERVER
ENV
    GNOME_SESSION_ENV="$dir/session.env"
}

wait_for_file() {
    for _ in $(seq 1 50); do
        [ -e "$1" ] && return 0
        sleep 0.1
    done
    echo "$1 did not appear" >&2
    return 1
}

stop_gnome_session() {
    stop_session "${GNOME_SESSION_DIR:-}" GNOME_SESSION_PIDS
}

# What every Wayland session of the tests runs below its compositor: its
# session bus, then PipeWire with WirePlumber and its PulseAudio server. The
# processes' ids go into the array named by PIDS.
# Usage: start_session_bus_and_pipewire DIR PIDS ENV-COMMAND...
start_session_bus_and_pipewire() {
    local dir="$1"
    local -n pids="$2"
    shift 2
    "$@" dbus-daemon --session --nofork --address="unix:path=$dir/runtime/bus" \
        >"$dir/dbus.log" 2>&1 &
    pids+=($!)
    wait_for_file "$dir/runtime/bus" || return 1
    "$@" pipewire >"$dir/pipewire.log" 2>&1 &
    pids+=($!)
    wait_for_file "$dir/runtime/pipewire-0" || return 1
    local program
    for program in wireplumber pipewire-pulse; do
        "$@" "$program" >"$dir/$program.log" 2>&1 &
        pids+=($!)
    done
}

# The session's portal answering and its sound server with a microphone;
# sets STARTED_SOUND_SERVER. Usage: wait_for_portal_and_sound DIR ENV-COMMAND...
wait_for_portal_and_sound() {
    local dir="$1"
    shift
    # Waiting (not calling) keeps D-Bus from starting a second portal.
    if ! "$@" timeout 20 gdbus wait --session org.freedesktop.portal.Desktop; then
        echo "The desktop portal did not start:" >&2
        cat "$dir/portal.log" >&2
        return 1
    fi
    STARTED_SOUND_SERVER="unix:$dir/runtime/pulse/native"
    wait_for_sound_server "$dir/pipewire-pulse.log" && add_virtual_microphone
}

# Usage: stop_session DIR PIDS
stop_session() {
    local dir="$1"
    local -n pids="$2"
    # The document portal (started by the session bus) mounts its folder in
    # the runtime folder: unmounted, the folder can be removed.
    local documents="$dir/runtime/doc"
    if [ -n "$dir" ] && mountpoint -q "$documents" 2>/dev/null; then
        fusermount3 -u -z "$documents" 2>/dev/null || umount -l "$documents" 2>/dev/null || true
    fi
    local pid
    for pid in ${pids[@]+"${pids[@]}"}; do
        # The services the session bus started go with it.
        pkill -P "$pid" 2>/dev/null || true
        kill "$pid" 2>/dev/null || true
    done
}
