#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

struct pa_simple;

// A playback stream to one sink that plays silence, and a beep starting at
// a chosen moment of the steady clock: each block is placed by the stream's
// own latency, so the beep is heard then, not when it was written.
class BeepStream
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int kRate = 48000;
    static constexpr int kPitch_hz = 3000;
    // The microphone's beep has a pitch of its own: the recorder mixes the
    // two sources, and the same tone from both, a fraction of a
    // millisecond apart, would cancel itself out. It is well above the test
    // microphones' 440 Hz tone, whose click where two segments meet reaches
    // a 2 kHz beep's level.
    static constexpr int kMicrophonePitch_hz = 4500;
    static constexpr int kBeep_ms = 150;

    // An empty sink name means the default sink. Check isOpen() afterwards.
    explicit BeepStream(const QString &sink, int pitch_hz = kPitch_hz);
    ~BeepStream();

    bool isOpen() const { return m_stream != nullptr; }
    QString error() const { return m_error; }

    void beepAt(Clock::time_point moment);

private:
    void play();

    pa_simple *m_stream = nullptr;
    int m_pitch_hz;
    QString m_error;
    std::atomic<Clock::rep> m_beepAt{0};
    std::atomic<bool> m_running{true};
    std::thread m_thread;
};
