/*
 * Grabs an area at a steady rate on a thread of its own and hands changed pictures to a sink.
 * open() ends any earlier run, starts the thread and waits to hear whether the capture could be
 * made; run() then sleeps from tick to tick until told to stop or the capture breaks. close() and
 * alignTicks() set flags under the mutex and cut that sleep short. The sink is called from the
 * capture thread without the mutex held, so it has to stay alive until close() returns.
 */
#include "platform/tickedpicturesource.h"

#include <QDebug>
#include <chrono>
#include <cmath>

namespace
{

// The recording's clock is the monotonic one, as steady_clock is here.
std::chrono::steady_clock::time_point onRecordingClock(qint64 moment_us)
{
    return std::chrono::steady_clock::time_point(std::chrono::microseconds(moment_us));
}

const char *lossText(PictureLoss loss)
{
    switch (loss) {
    case PictureLoss::ShareEnded:
        break;
    case PictureLoss::AreaOffScreen:
        return "the area is no longer on the screen";
    case PictureLoss::GrabFailing:
        return "the screen keeps refusing its picture";
    }
    return "the screen is gone";
}

} // namespace

TickedPictureSource::TickedPictureSource(CaptureMaker makeCapture)
    : m_makeCapture(std::move(makeCapture))
{
}

TickedPictureSource::~TickedPictureSource()
{
    close();
}

bool TickedPictureSource::open(const QRect &area, double frameRate, PictureSink *sink,
                               QString *error)
{
    close();
    QString failure;
    // Put as a negation so that a NaN rate is refused along with zero and negative ones;
    // tickAfter() divides by the rate.
    if (!(frameRate > 0) || !sink)
        failure = QStringLiteral("no frame rate or no sink");
    else
        failure = start(area, frameRate, sink);
    if (error)
        *error = failure;
    return failure.isEmpty();
}

QString TickedPictureSource::start(const QRect &area, double frameRate, PictureSink *sink)
{
    m_sink = sink;
    m_frameRate = frameRate;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = false;
        m_realigned = false;
        m_tickOrigin_us = PictureFrame::now_us();
    }
    std::promise<QString> started;
    std::future<QString> startFailure = started.get_future();
    m_thread = std::thread(&TickedPictureSource::run, this, area, std::move(started));
    // Waits until run() has set the promise. After a failure the thread is joined at once, so
    // m_thread is free for the next open().
    const QString failure = startFailure.get();
    if (!failure.isEmpty())
        m_thread.join();
    return failure;
}

void TickedPictureSource::alignTicks(qint64 moment_us)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_tickOrigin_us = moment_us;
    m_realigned = true;
    m_wake.notify_all();
}

void TickedPictureSource::close()
{
    // A run that ended by a loss still leaves its thread joinable, so it is joined here too. The
    // capture thread must not get here through a sink call, as it cannot join itself.
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_wake.notify_all();
    }
    m_thread.join();
}

QString TickedPictureSource::description() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_description;
}

qint64 TickedPictureSource::tickAfter(qint64 moment_us) const
{
    // Ticks are counted from the origin, not added up, so they do not drift
    // when the interval is no whole number of microseconds.
    const double interval_us = 1e6 / m_frameRate;
    // At 30 frames a second and origin 0, moment 50000 lies 1.5 intervals in, so tick 2 is taken,
    // at 66667.
    const double ticks = std::floor(double(moment_us - m_tickOrigin_us) / interval_us) + 1;
    qint64 tick_us = m_tickOrigin_us + std::llround(ticks * interval_us);
    // Rounding can put the tick on the moment itself: at 30 a second, moment 33333 gives tick 1 at
    // 33333, so one more interval makes it 66666.
    return tick_us > moment_us ? tick_us : tick_us + std::llround(interval_us);
}

void TickedPictureSource::run(QRect area, std::promise<QString> started)
{
    QString failure;
    const std::unique_ptr<AreaCapture> capture = m_makeCapture(area, &failure);
    if (!capture) {
        started.set_value(failure);
        return;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    m_description = capture->description();
    started.set_value(QString());

    // The origin set in start() has passed by now, so the first picture is taken without a wait.
    qint64 tick_us = m_tickOrigin_us;
    while (!m_stopping) {
        if (m_wake.wait_until(lock, onRecordingClock(tick_us),
                              [this] { return m_stopping || m_realigned; })) {
            if (m_realigned) {
                m_realigned = false;
                tick_us = m_tickOrigin_us; // most likely passed already: at once
                capture->takeNextPicture();
            }
            continue;
        }
        lock.unlock();
        // Grabbed and delivered unlocked, so alignTicks() and description() need not wait for a
        // slow screen or sink.
        const PictureFrame frame = capture->frameIfChanged(tick_us);
        if (!frame.isNull())
            m_sink->deliver(frame);
        if (capture->broken()) {
            qWarning().noquote() << "Picture source:" << capture->description()
                                 << "went away:" << lossText(capture->loss());
            m_sink->lose(capture->loss());
            return;
        }
        lock.lock();
        // A tick missed while the machine was busy is skipped, not caught up.
        tick_us = tickAfter(PictureFrame::now_us());
    }
}
