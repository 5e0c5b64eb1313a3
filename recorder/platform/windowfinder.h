#pragma once

#include <QPoint>
#include <QRect>
#include <qwindowdefs.h>

// Which window lies under a point of the desktop, for the selection
// overlay's highlight.
namespace WindowFinder
{

// The outer rectangle, in screen coordinates, of the deepest viewable window
// under screenPos, looking through ownWindow (a top-level window of ours)
// and the frame the window manager put around it. Child windows a program
// made natively are found as themselves. Empty when only the bare desktop
// lies there.
QRect windowRectAt(const QPoint &screenPos, WId ownWindow);

// The pointer's position in screen coordinates (device pixels).
QPoint pointerPosition();

} // namespace WindowFinder
