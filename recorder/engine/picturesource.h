#pragma once

#include "engine/pictureframe.h"

#include <QRect>
#include <QString>
#include <memory>

class ScreenCastSession;

// Why a source gives no picture any more.
enum class PictureLoss {
    ShareEnded,    // the desktop stopped sharing its screen (or the display went)
    AreaOffScreen, // the area no longer lies on the screen (a smaller mode, a monitor gone)
    GrabFailing,   // the screen keeps refusing to give its picture
};

// Receives a source's frames. Called on the source's capture thread.
class PictureSink
{
public:
    virtual ~PictureSink() = default;
    virtual void deliver(const PictureFrame &frame) = 0;
    // No picture comes any more.
    virtual void lose(PictureLoss why) = 0;
};

// Where the picture comes from: something that delivers timed frames of an
// area. It takes a picture on its own ticks and delivers one whenever the
// area looks different from the last one delivered (the first always), so a
// still desktop costs next to nothing. The recording flow never asks which
// source it has.
class PictureSource
{
public:
    virtual ~PictureSource() = default;

    // Starts taking pictures of the area (screen pixels, even-sized; empty:
    // the whole screen) at the frame rate, for the sink, on a thread of its
    // own. False with the reason in *error when it cannot.
    virtual bool open(const QRect &area, double frameRate, PictureSink *sink, QString *error) = 0;
    // Takes a picture at moment_us (at once when that has passed), delivered
    // whether or not the area changed, and the next ones at moment_us + k
    // frame intervals: a segment starts with the screen as it was at its key,
    // and its frame slots fall on the source's ticks. Any thread.
    virtual void alignTicks(qint64 moment_us) = 0;
    // Stops and joins the capture thread; no frame is delivered after it.
    virtual void close() = 0;
    // How it takes pictures, for the log ("X11, shared memory").
    virtual QString description() const = 0;

    // The source that records a Wayland desktop's share; without one, the
    // X server's screen.
    static std::unique_ptr<PictureSource> forScreen(const ScreenCastSession *share);
};
