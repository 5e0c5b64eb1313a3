#pragma once

#include "engine/picturesource.h"

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class PictureFeed;

// The warm picture of a recording: its source runs from when the bar is
// ready until the recording ends, pauses included. A segment's feed gets the
// frames taken from its key's own moment on (the source takes one at that
// moment), so no picture after the key is lost to the encoder's start-up;
// frames taken while paused go nowhere.
class PictureStream : public QObject, private PictureSink
{
    Q_OBJECT
public:
    using SourceMaker = std::function<std::unique_ptr<PictureSource>()>;

    explicit PictureStream(QObject *parent = nullptr);
    ~PictureStream() override;

    // The X server's screen unless told otherwise: a Wayland desktop's share,
    // or in tests a source of generated frames.
    void setSourceMaker(SourceMaker maker) { m_makeSource = std::move(maker); }
    // Opens the source for the area and rate, unless it is open for them.
    bool open(const QRect &area, double frameRate, QString *error);
    void close();

    // From moment_us on, frames go to the feed. firstFrame() follows (queued)
    // once the feed has its first picture.
    void attach(PictureFeed *feed, qint64 moment_us);
    // No frame after moment_us goes to the attached feed; it is finished there.
    void detach(qint64 moment_us);

signals:
    void firstFrame();
    // The source gave out for good; open() starts a new one.
    void lost(PictureLoss why);

private:
    void deliver(const PictureFrame &frame) override;
    void lose(PictureLoss why) override;

    SourceMaker m_makeSource;
    std::unique_ptr<PictureSource> m_source;
    QRect m_area;
    double m_frameRate = 0;

    std::mutex m_mutex; // the capture thread delivers while the GUI thread attaches
    PictureFeed *m_feed = nullptr;
    qint64 m_moment_us = 0;
    bool m_fed = false;
    std::atomic<bool> m_lost{false};
};
