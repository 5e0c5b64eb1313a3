#pragma once

#include "engine/picturesource.h"
#include "platform/areacapture.h"

#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

// A source that reads its area on ticks of the frame rate, on a thread of its
// own; what reads the screen (an AreaCapture) is made on that thread, so a
// connection it opens belongs to it alone.
class TickedPictureSource : public PictureSource
{
public:
    using CaptureMaker = std::function<std::unique_ptr<AreaCapture>(const QRect &area, QString *error)>;

    explicit TickedPictureSource(CaptureMaker makeCapture);
    ~TickedPictureSource() override;

    bool open(const QRect &area, double frameRate, PictureSink *sink, QString *error) override;
    void alignTicks(qint64 moment_us) override;
    void close() override;
    QString description() const override;

private:
    // Starts the capture thread; the reason when it cannot.
    QString start(const QRect &area, double frameRate, PictureSink *sink);
    void run(QRect area, std::promise<QString> started);
    // The first tick strictly after moment_us. Called with m_mutex held.
    qint64 tickAfter(qint64 moment_us) const;

    const CaptureMaker m_makeCapture;
    PictureSink *m_sink = nullptr;
    double m_frameRate = 0;
    std::thread m_thread;

    mutable std::mutex m_mutex; // guards what follows
    std::condition_variable m_wake;
    bool m_stopping = false;
    bool m_realigned = false;
    qint64 m_tickOrigin_us = 0;
    QString m_description;
};
