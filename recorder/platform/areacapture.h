#pragma once

#include "engine/pictureframe.h"
#include "engine/picturesource.h"

#include <QString>

// One area of the screen as a capture thread reads it: a frame whenever the
// area looks different. Used by one thread at a time.
class AreaCapture
{
public:
    virtual ~AreaCapture() = default;

    // The frame of this tick, or a null frame when the area looks as in the
    // last one. The first call always takes one.
    virtual PictureFrame frameIfChanged(qint64 tick_us) = 0;
    // The next call takes a picture whether or not anything changed.
    virtual void takeNextPicture() = 0;
    // The screen went away (a broken connection, an ended stream), or the
    // area is no longer on it.
    virtual bool broken() const = 0;
    // Why, once broken.
    virtual PictureLoss loss() const { return PictureLoss::ShareEnded; }
    // How it takes pictures, for the log.
    virtual QString description() const = 0;
};
