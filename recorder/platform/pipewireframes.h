#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <memory>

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
    // the reason. Null with the reason in *error when it cannot connect,
    // also when the system has no PipeWire client library: that library is
    // the desktop's, loaded with the module that reads the stream only now.
    static std::unique_ptr<PipeWireFrames> connect(int fd, uint node,
                                                   std::function<void()> firstPicture,
                                                   std::function<void(QString)> ended,
                                                   QString *error);
    virtual ~PipeWireFrames() = default;

    virtual Picture latest() const = 0;
    virtual bool hasEnded() const = 0;

    // Loads the stream module; false with the loader's reason when the
    // module or the system's PipeWire library is missing.
    static bool loadModule(QString *reason);
};
