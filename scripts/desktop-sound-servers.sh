#!/usr/bin/env bash
# The sound servers desktops and virtual machines run, each private (its own
# HOME, runtime folder and socket) and left as its distribution ships it: no
# sound card, so the output is the server's own null sink. Only a microphone
# is added, since a machine without a card has none. None touches
# PULSE_SERVER: each start sets STARTED_SOUND_SERVER to the new server's
# address.
DESKTOP_SOUND_PIDS=()

# PulseAudio with Debian's default configuration: auto_null at 44.1 kHz,
# idle suspension and all. Its microphone is a plain sine source, or with
# "remap" a virtual microphone as below.
start_stock_sound_server() {
    local dir="$1" microphone="${2:-sine}"
    mkdir -p "$dir/home" "$dir/runtime"
    chmod 700 "$dir/runtime"
    HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" DBUS_SESSION_BUS_ADDRESS=disabled: \
        pulseaudio --daemonize=no --exit-idle-time=-1 >"$dir/pulseaudio.log" 2>&1 &
    DESKTOP_SOUND_PIDS+=($!)
    STARTED_SOUND_SERVER="unix:$dir/runtime/pulse/native"
    wait_for_sound_server "$dir/pulseaudio.log" || return 1
    if [ "$microphone" = remap ]; then
        add_virtual_microphone
    else
        PULSE_SERVER="$STARTED_SOUND_SERVER" pactl load-module module-sine-source \
            source_name=microphone source_properties=device.description=Microphone >/dev/null
        PULSE_SERVER="$STARTED_SOUND_SERVER" pactl set-default-source microphone
    fi
}

# PipeWire with its PulseAudio server and WirePlumber on a private session
# bus. Without hardware it offers the sink auto_null (48 kHz) and no source.
start_pipewire_sound_server() {
    local dir="$1"
    mkdir -p "$dir/home" "$dir/runtime"
    chmod 700 "$dir/runtime"
    local -a env=(env HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime"
        DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/runtime/bus")
    "${env[@]}" dbus-daemon --session --nofork --address="unix:path=$dir/runtime/bus" \
        >"$dir/dbus.log" 2>&1 &
    DESKTOP_SOUND_PIDS+=($!)
    for _ in $(seq 1 50); do
        [ -S "$dir/runtime/bus" ] && break
        sleep 0.1
    done
    "${env[@]}" pipewire >"$dir/pipewire.log" 2>&1 &
    DESKTOP_SOUND_PIDS+=($!)
    # As a desktop's session starts them: the clients once PipeWire's socket
    # is there (WirePlumber gives up at once without it).
    for _ in $(seq 1 50); do
        [ -S "$dir/runtime/pipewire-0" ] && break
        sleep 0.1
    done
    local program
    for program in wireplumber pipewire-pulse; do
        "${env[@]}" "$program" >"$dir/$program.log" 2>&1 &
        DESKTOP_SOUND_PIDS+=($!)
    done
    STARTED_SOUND_SERVER="unix:$dir/runtime/pulse/native"
    wait_for_sound_server "$dir/pipewire-pulse.log" || return 1
    add_virtual_microphone
}

# A virtual microphone as a user adds one: a null sink "microphone_feed"
# whose monitor is remapped as the source "microphone". Both servers drop
# auto_null once any other sink exists, so the output becomes a null sink of
# the same kind, "speakers".
add_virtual_microphone() {
    local -a pactl=(env PULSE_SERVER="$STARTED_SOUND_SERVER" pactl)
    "${pactl[@]}" load-module module-null-sink sink_name=speakers \
        sink_properties=device.description=Speakers >/dev/null
    "${pactl[@]}" load-module module-null-sink sink_name=microphone_feed \
        sink_properties=device.description=Microphone-feed >/dev/null
    "${pactl[@]}" load-module module-remap-source source_name=microphone \
        master=microphone_feed.monitor source_properties=device.description=Microphone >/dev/null
    # PipeWire makes the nodes a moment after the modules load.
    for _ in $(seq 1 50); do
        "${pactl[@]}" list short sources | grep -qw microphone && break
        sleep 0.1
    done
    # Defaults need WirePlumber's settings store, which may come up later
    # than the server ("Not supported" until then).
    for _ in $(seq 1 100); do
        "${pactl[@]}" set-default-sink speakers 2>/dev/null &&
            "${pactl[@]}" set-default-source microphone 2>/dev/null && return 0
        sleep 0.1
    done
    echo "The sound server at $STARTED_SOUND_SERVER refused its default devices" >&2
    return 1
}

wait_for_sound_server() {
    local log="$1"
    for _ in $(seq 1 100); do
        PULSE_SERVER="$STARTED_SOUND_SERVER" pactl info >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "The sound server at $STARTED_SOUND_SERVER did not start:" >&2
    cat "$log" >&2
    return 1
}

stop_desktop_sound_servers() {
    local pid
    for pid in ${DESKTOP_SOUND_PIDS[@]+"${DESKTOP_SOUND_PIDS[@]}"}; do
        kill "$pid" 2>/dev/null || true
    done
}
