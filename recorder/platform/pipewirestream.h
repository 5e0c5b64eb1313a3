#pragma once

#include "platform/pipewireframes.h"

#include <mutex>

struct pw_thread_loop;
struct pw_context;
struct pw_core;
struct pw_stream;

// PipeWireFrames read through the desktop's own PipeWire client library.
// Built as a module of its own, loaded on the first share, so the program
// starts on a system without that library.
class PipeWireStream : public PipeWireFrames
{
public:
    PipeWireStream(std::function<void()> firstPicture, std::function<void(QString)> ended);
    ~PipeWireStream() override;

    Picture latest() const override;
    bool hasEnded() const override;

    bool start(int fd, uint node, QString *error);

private:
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

// The module's one entry point: PipeWireFrames::connect's contract, the
// callbacks moved from.
extern "C" __attribute__((visibility("default"))) PipeWireFrames *
mirelcap_pipewire_connect(int fd, uint node, std::function<void()> *firstPicture,
                          std::function<void(QString)> *ended, QString *error);
