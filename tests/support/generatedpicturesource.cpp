/*
 * Plays a script of flat grey pictures from a thread of its own. open() starts the thread, run()
 * asks the script about one tick after another and hands frames to the sink, and close() ends and
 * joins it. The time of the next tick is an atomic, since alignTicks() may move it while run()
 * advances it. The sink is called on that thread, so it has to stay alive until close() returns.
 */
#include "support/generatedpicturesource.h"

#include <chrono>
#include <cmath>

GeneratedPictureSource::GeneratedPictureSource(Script script, bool everyTick)
    : m_script(std::move(script)), m_everyTick(everyTick)
{
}

GeneratedPictureSource::~GeneratedPictureSource()
{
    // Destroying a std::thread that is still joinable would terminate the program.
    close();
}

bool GeneratedPictureSource::open(const QRect &area, double frameRate, PictureSink *sink, QString *)
{
    if (!area.isEmpty()) {
        m_width = area.width();
        m_height = area.height();
    }
    // 29.97 frames a second give 33367 microseconds.
    m_interval_us = std::llround(1e6 / frameRate);
    m_sink = sink;
    m_nextTick_us = PictureFrame::now_us();
    m_thread = std::thread(&GeneratedPictureSource::run, this);
    return true;
}

void GeneratedPictureSource::alignTicks(qint64 moment_us)
{
    m_nextTick_us = moment_us;
    m_takeNext = true;
}

void GeneratedPictureSource::close()
{
    m_closing = true;
    if (m_thread.joinable())
        m_thread.join();
}

void GeneratedPictureSource::run()
{
    int lastLuma = -1;
    while (!m_closing) {
        qint64 tick_us = m_nextTick_us;
        const qint64 now_us = PictureFrame::now_us();
        if (tick_us > now_us) {
            std::this_thread::sleep_for(std::chrono::microseconds(
                std::min<qint64>(tick_us - now_us, 20000))); // so a new alignment is seen soon
            continue;
        }
        // A plain store could overwrite a moment that alignTicks() set since the load above; the
        // exchange then leaves that moment in place.
        m_nextTick_us.compare_exchange_strong(tick_us, tick_us + m_interval_us);
        const Picture picture = m_script(tick_us);
        if (picture.gone) {
            m_sink->lose(PictureLoss::ShareEnded);
            return;
        }
        // After alignTicks() one unchanged picture gets through; exchange(false) uses up that
        // pass.
        if (picture.luma == lastLuma && !m_everyTick && !m_takeNext.exchange(false))
            continue;
        if (picture.late_us > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(picture.late_us));
        lastLuma = picture.luma;
        PictureFrame frame;
        frame.width = m_width;
        frame.height = m_height;
        const int luma = m_width * m_height;
        frame.pixels = QByteArray(PictureFrame::byteCount(m_width, m_height), char(128));
        std::fill_n(frame.pixels.data(), luma, char(picture.luma));
        frame.capturedAt_us = tick_us + picture.late_us;
        m_sink->deliver(frame);
    }
}
