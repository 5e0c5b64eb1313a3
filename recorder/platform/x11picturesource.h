#pragma once

#include "engine/picturesource.h"

#include <QByteArray>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

// The X server's screen, taken by a thread of its own over a connection of
// its own (see X11AreaCapture): nothing is grabbed while the area and the
// pointer stay as they are.
class X11PictureSource : public PictureSource
{
public:
    // displayName as in $DISPLAY; empty: $DISPLAY itself.
    explicit X11PictureSource(QByteArray displayName = QByteArray());
    ~X11PictureSource() override;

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

    const QByteArray m_displayName;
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
