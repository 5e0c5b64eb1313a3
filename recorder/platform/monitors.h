#pragma once

#include <QList>
#include <QRect>

// The monitors the desktop is divided into, as the X server tells every
// program (window managers included), in device pixels. Qt may see fewer: it
// counts outputs, while a monitor can also be a part of one output.
namespace Monitors
{

// Empty when the server cannot say.
QList<QRect> list();

} // namespace Monitors
