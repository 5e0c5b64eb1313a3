/*
 * Passes frames from a source's capture thread to whichever feed is attached, and reports the
 * first frame and a loss back on the object's own thread. The mutex guards the feed, its starting
 * moment and the first-frame flag, which both threads use. Call open() before attach(), as ticks
 * are aligned only on an open source.
 */
#include "engine/picturestream.h"

#include "engine/picturefeed.h"

#include <QDebug>

PictureStream::PictureStream(QObject *parent)
    : QObject(parent), m_makeSource([] { return PictureSource::forScreen(nullptr); })
{
}

PictureStream::~PictureStream()
{
    close();
}

bool PictureStream::open(const QRect &area, double frameRate, QString *error)
{
    // A lost source fails this test even for the same area and rate, so it is replaced.
    if (m_source && !m_lost && area == m_area && frameRate == m_frameRate)
        return true;
    close();
    std::unique_ptr<PictureSource> source = m_makeSource();
    if (!source) {
        if (error)
            *error = QStringLiteral("the desktop no longer shares its screen");
        return false;
    }
    if (!source->open(area, frameRate, this, error))
        return false;
    qInfo().noquote() << "Picture:" << source->description();
    m_source = std::move(source);
    m_area = area;
    m_frameRate = frameRate;
    return true;
}

void PictureStream::close()
{
    // Done before taking the mutex: closing joins the capture thread, which may be waiting for it
    // in deliver().
    if (m_source)
        m_source->close();
    m_source.reset();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_feed = nullptr;
    m_lost = false; // the source that lost it has gone
}

void PictureStream::attach(PictureFeed *feed, qint64 moment_us)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_feed = feed;
        m_moment_us = moment_us;
        m_fed = false;
    }
    // Comes after the feed is set, so the picture taken at moment_us finds it.
    if (m_source)
        m_source->alignTicks(moment_us);
}

void PictureStream::detach(qint64 moment_us)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Under the mutex, so no push can follow finish().
    if (m_feed)
        m_feed->finish(moment_us);
    m_feed = nullptr;
}

void PictureStream::deliver(const PictureFrame &frame)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A picture taken before the key, while paused or before the start,
    // belongs to no segment.
    if (!m_feed || frame.capturedAt_us < m_moment_us)
        return;
    m_feed->push(frame);
    if (!m_fed) {
        m_fed = true;
        QMetaObject::invokeMethod(this, &PictureStream::firstFrame, Qt::QueuedConnection);
    }
}

void PictureStream::lose(PictureLoss why)
{
    m_lost = true;
    QMetaObject::invokeMethod(
        this, [this, why] { emit lost(why); }, Qt::QueuedConnection);
}
