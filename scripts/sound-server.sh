#!/usr/bin/env bash
# A private PulseAudio daemon with its own HOME and runtime folder, so
# nothing touches the user's sound server. Exports PULSE_SERVER for clients.

start_sound_server() {
    local dir="$1"
    mkdir -p "$dir/home" "$dir/runtime"
    chmod 700 "$dir/runtime"
    SOUND_SERVER_DIR="$dir"
    HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" pulseaudio -n --daemonize=no \
        --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
        --load="module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
        --load="module-null-sink sink_name=speakers rate=48000 sink_properties=device.description=Speakers" \
        --load="module-sine-source source_name=microphone rate=48000 frequency=440" \
        >"$dir/pulseaudio.log" 2>&1 &
    SOUND_SERVER_PID=$!
    export PULSE_SERVER="unix:$dir/native"
    for _ in $(seq 1 50); do
        pactl info >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "The private sound server did not start:" >&2
    cat "$dir/pulseaudio.log" >&2
    return 1
}

stop_sound_server() {
    [ -n "${SOUND_SERVER_PID:-}" ] && kill "$SOUND_SERVER_PID" 2>/dev/null || true
}
