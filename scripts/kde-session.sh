#!/usr/bin/env bash
# A KDE Plasma Wayland session without a screen or a GPU, as the tests'
# second Wayland desktop: its own session bus and runtime folder, PipeWire
# with WirePlumber and its PulseAudio server, KWin on a virtual framebuffer
# (1280x720 unless a size is given) with Xwayland, and the desktop portal
# with KDE's backend. Writes the session's environment to <dir>/session.env
# (NAME=value lines) and sets KDE_SESSION_ENV to it. Needs
# desktop-sound-servers.sh and gnome-session.sh (the sessions' shared steps).
# Usage: start_kde_session DIR [WxH]
KDE_SESSION_PIDS=()

start_kde_session() {
    local dir="$1" size="${2:-1280x720}"
    KDE_SESSION_DIR="$dir"
    mkdir -p "$dir/home" "$dir/runtime" "$dir/bin"
    chmod 700 "$dir/runtime"
    # KWin's binary carries a file capability (to raise its own limits) that
    # some containers refuse to execute; a plain copy runs everywhere.
    cp /usr/bin/kwin_wayland "$dir/bin/kwin_wayland" || return 1
    local bus="unix:path=$dir/runtime/bus"
    local -a env=(env -u DISPLAY -u PULSE_SERVER -u XAUTHORITY HOME="$dir/home"
        XDG_RUNTIME_DIR="$dir/runtime" DBUS_SESSION_BUS_ADDRESS="$bus"
        XDG_CURRENT_DESKTOP=KDE XDG_SESSION_TYPE=wayland KDE_FULL_SESSION=true
        KDE_SESSION_VERSION=5 WAYLAND_DISPLAY=wayland-0 QT_QPA_PLATFORM=wayland)
    start_session_bus_and_pipewire "$dir" KDE_SESSION_PIDS "${env[@]}" || return 1
    # Without permission checks the tests' helper may use KWin's fake input,
    # which KWin keeps for programs its own desktop files name; the recorder
    # uses no such interface, so nothing it does is let through.
    "${env[@]}" QT_QPA_PLATFORM=offscreen KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 \
        "$dir/bin/kwin_wayland" --virtual --xwayland \
        --no-lockscreen --socket wayland-0 --width "${size%x*}" --height "${size#*x}" \
        >"$dir/kwin.log" 2>&1 &
    KDE_SESSION_PIDS+=($!)
    local kwin=$! display=""
    # Xwayland is KWin's child; its display is the first word of its command.
    for _ in $(seq 1 150); do
        local xwayland
        xwayland="$(pgrep -P "$kwin" -x Xwayland | head -n 1)"
        [ -n "$xwayland" ] && display="$(tr '\0' '\n' <"/proc/$xwayland/cmdline" | grep -m 1 '^:')"
        [ -n "$display" ] && [ -S "$dir/runtime/wayland-0" ] && break
        sleep 0.1
    done
    if [ -z "$display" ]; then
        echo "KWin did not start:" >&2
        cat "$dir/kwin.log" >&2
        return 1
    fi
    "${env[@]}" dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP \
        XDG_RUNTIME_DIR XDG_SESSION_TYPE KDE_FULL_SESSION KDE_SESSION_VERSION \
        QT_QPA_PLATFORM DISPLAY="$display"
    # The tests find the share dialog's controls by what it tells assistive
    # technology, as a screen reader would, not at offsets its fonts decide.
    "${env[@]}" DISPLAY="$display" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
        "$(kde_portal_backend)" >"$dir/portal-kde.log" 2>&1 &
    KDE_SESSION_PIDS+=($!)
    "${env[@]}" DISPLAY="$display" /usr/libexec/xdg-desktop-portal >"$dir/portal.log" 2>&1 &
    KDE_SESSION_PIDS+=($!)
    wait_for_portal_and_sound "$dir" "${env[@]}" || return 1
    # Paths are absolute, so a client needs no runtime folder of the session.
    cat >"$dir/session.env" <<ENV
DBUS_SESSION_BUS_ADDRESS=$bus
XDG_CURRENT_DESKTOP=KDE
XDG_SESSION_TYPE=wayland
WAYLAND_DISPLAY=$dir/runtime/wayland-0
DISPLAY=$display
PULSE_SERVER=$STARTED_SOUND_SERVER
ENV
    KDE_SESSION_ENV="$dir/session.env"
}

# Debian installs KDE's backend under the multiarch libexec folder.
kde_portal_backend() {
    local path
    for path in /usr/lib/*/libexec/xdg-desktop-portal-kde /usr/libexec/xdg-desktop-portal-kde; do
        [ -x "$path" ] && { echo "$path"; return; }
    done
    echo xdg-desktop-portal-kde
}

stop_kde_session() {
    stop_session "${KDE_SESSION_DIR:-}" KDE_SESSION_PIDS
}
