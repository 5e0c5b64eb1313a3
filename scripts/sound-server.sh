#!/usr/bin/env bash
# A private PulseAudio daemon with its own HOME and runtime folder, so
# nothing touches the user's sound server. Exports PULSE_SERVER for clients.
#
# Its devices behave like sound cards: a silent speaker and a microphone
# hearing a 440 Hz tone. The server's own virtual devices render in blocks of
# up to 2 s while nobody asks for less, which a sound card never does (the
# plain sine source even keeps 2 s for good), so the microphone is a remapped
# sink monitor fed a tone, and a low-latency reader keeps each monitor
# delivering in 20 ms steps.

start_sound_server() {
    local dir="$1"
    mkdir -p "$dir/home" "$dir/runtime"
    chmod 700 "$dir/runtime"
    SOUND_SERVER_DIR="$dir"
    HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" pulseaudio -n --daemonize=no \
        --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
        --load="module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
        --load="module-null-sink sink_name=speakers rate=48000 sink_properties=device.description=Speakers" \
        --load="module-null-sink sink_name=microphone_feed rate=48000 sink_properties=device.description=Microphone-feed" \
        --load="module-sine sink=microphone_feed frequency=440" \
        --load="module-remap-source source_name=microphone master=microphone_feed.monitor source_properties=device.description=Microphone" \
        >"$dir/pulseaudio.log" 2>&1 &
    SOUND_SERVER_PID=$!
    export PULSE_SERVER="unix:$dir/native"
    for _ in $(seq 1 50); do
        if pactl info >/dev/null 2>&1; then
            pactl set-default-sink speakers
            pactl set-default-source microphone
            parec --latency-msec=20 -d speakers.monitor >/dev/null 2>&1 &
            parec --latency-msec=20 -d microphone_feed.monitor >/dev/null 2>&1 &
            return 0
        fi
        sleep 0.1
    done
    echo "The private sound server did not start:" >&2
    cat "$dir/pulseaudio.log" >&2
    return 1
}

stop_sound_server() {
    [ -n "${SOUND_SERVER_PID:-}" ] && kill "$SOUND_SERVER_PID" 2>/dev/null || true
}
