#pragma once

#include "platform/tickedpicturesource.h"

#include <QByteArray>

// The X server's screen, taken over a connection of the capture thread's own
// (see X11AreaCapture): nothing is grabbed while the area and the pointer
// stay as they are.
class X11PictureSource : public TickedPictureSource
{
public:
    // displayName as in $DISPLAY; empty: $DISPLAY itself.
    explicit X11PictureSource(QByteArray displayName = QByteArray());
};
