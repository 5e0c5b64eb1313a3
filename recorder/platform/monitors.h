#pragma once

#include <QList>
#include <QRect>
#include <xcb/xcb.h>

// The monitors the desktop is divided into, as the X server tells every
// program (window managers included), in device pixels. Qt may see fewer: it
// counts outputs, while a monitor can also be a part of one output.
namespace Monitors
{

// Empty when the server cannot say; also when no monitor is lit.
QList<QRect> list();
// The same over a connection of one's own, for the screen of root.
QList<QRect> list(xcb_connection_t *connection, xcb_window_t root);

} // namespace Monitors
