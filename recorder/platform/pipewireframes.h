#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

struct pw_thread_loop;
struct pw_context;
struct pw_core;
struct pw_stream;

// A screen's picture as the desktop streams it over PipeWire: the latest
// picture, kept in the program's memory (shared-memory buffers, what a
// machine without a GPU gets). The desktop sends a picture only when the
// screen changed.
class PipeWireFrames
{
public:
    // The latest picture, its number (rising with every picture) and when
    // the desktop took it, on the recording's clock.
    struct Picture {
        QImage image;
        quint64 number = 0;
        qint64 takenAt_us = 0;
    };

    // Reads the node through the connection fd (taken over, even on
    // failure). firstPicture runs once, on PipeWire's thread, when the first
    // picture is in; ended runs there when the stream fails or ends, with
    // the reason. Null with the reason in *error when it cannot connect.
    static std::unique_ptr<PipeWireFrames> connect(int fd, uint node,
                                                   std::function<void()> firstPicture,
                                                   std::function<void(QString)> ended,
                                                   QString *error);
    ~PipeWireFrames();

    Picture latest() const;
    bool hasEnded() const;

private:
    PipeWireFrames(std::function<void()> firstPicture, std::function<void(QString)> ended);
    bool start(int fd, uint node, QString *error);
    void take(const uchar *pixels, int stride, int dataSize, qint64 takenAt_us);
    void end(const QString &reason);

    void negotiated(const struct spa_pod *format);
    struct StreamEvents; // PipeWire's callbacks into this object
    friend struct StreamEvents;

    std::function<void()> m_onFirstPicture;
    std::function<void(QString)> m_onEnded;
    pw_thread_loop *m_loop = nullptr;
    pw_context *m_context = nullptr;
    pw_core *m_core = nullptr;
    pw_stream *m_stream = nullptr;
    std::unique_ptr<struct spa_hook> m_listener;
    QImage::Format m_format = QImage::Format_Invalid;
    QSize m_size;

    mutable std::mutex m_mutex; // guards what follows
    Picture m_latest;
    bool m_ended = false;
};
