/*
 * Plays short blocks from a thread of its own for as long as the object lives. beepAt() hands that
 * thread a moment through an atomic, and play() works out which samples fall inside the beep.
 */
#include "e2e/beepstream.h"

#include <cmath>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <vector>

namespace
{

constexpr int kBlock_ms = 10;
// As much buffering as a media player asks for: small enough that the
// server's latency figure is close, large enough not to run dry on a loaded
// machine.
constexpr int kTarget_ms = 40;

} // namespace

BeepStream::BeepStream(const QString &sink, int pitch_hz) : m_pitch_hz(pitch_hz)
{
    const pa_sample_spec format{PA_SAMPLE_S16LE, kRate, 1};
    pa_buffer_attr buffer;
    buffer.maxlength = uint32_t(-1);
    // Sizes are in bytes, two per mono sample: 40 ms is 3840 bytes and a 10 ms request is 960. The
    // fields set to -1 are left to the server.
    buffer.tlength = uint32_t(kRate * 2 * kTarget_ms / 1000);
    buffer.prebuf = uint32_t(-1);
    buffer.minreq = uint32_t(kRate * 2 * kBlock_ms / 1000);
    buffer.fragsize = uint32_t(-1);
    int code = 0;
    const QByteArray device = sink.toUtf8();
    m_stream = pa_simple_new(nullptr, "avmarker", PA_STREAM_PLAYBACK,
                             sink.isEmpty() ? nullptr : device.constData(), "beeps", &format, nullptr,
                             &buffer, &code);
    if (!m_stream) {
        m_error = QString::fromUtf8(pa_strerror(code));
        return;
    }
    m_thread = std::thread(&BeepStream::play, this);
}

BeepStream::~BeepStream()
{
    // The thread uses the stream, so it must have ended before the stream is freed. If opening
    // failed, no thread was started.
    m_running = false;
    if (m_thread.joinable())
        m_thread.join();
    if (m_stream)
        pa_simple_free(m_stream);
}

void BeepStream::beepAt(Clock::time_point moment)
{
    // Replaces an earlier moment; 0 means no beep.
    m_beepAt = moment.time_since_epoch().count();
}

void BeepStream::play()
{
    using std::chrono::duration;
    const int samples = kRate * kBlock_ms / 1000;
    std::vector<int16_t> block(size_t(samples), 0);
    while (m_running) {
        int code = 0;
        const pa_usec_t latency = pa_simple_get_latency(m_stream, &code);
        // When the first sample of this block will be heard.
        const Clock::time_point heard = Clock::now() + std::chrono::microseconds(latency);
        const Clock::time_point beep{Clock::duration(m_beepAt.load())};
        // If the beep is due 4 ms into the block, t reaches 0 at sample 192. The next block starts
        // at t = 6 ms, so the wave continues without a jump.
        const double start_s = duration<double>(beep - heard).count();
        for (int i = 0; i < samples; ++i) {
            const double t = double(i) / kRate - start_s;
            const bool sounding = m_beepAt.load() != 0 && t >= 0 && t < kBeep_ms / 1000.0;
            block[size_t(i)] =
                sounding ? int16_t(16000 * std::sin(2 * M_PI * m_pitch_hz * t)) : int16_t(0);
        }
        // Blocks while the buffer is full, which paces the loop.
        if (pa_simple_write(m_stream, block.data(), block.size() * sizeof(int16_t), &code) < 0)
            return;
    }
}
