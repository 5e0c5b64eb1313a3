#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where things lie on a desktop of one or several monitors, which Qt may
// scale. Windows are placed in Qt's coordinates; the recorded area and the
// monitors are in the screen's own (device) pixels, as the X server and
// ffmpeg count them. On each of its screens Qt keeps the screen's top-left
// corner in both systems and scales everything else by the screen's factor.
class DesktopGeometry
{
public:
    // Every monitor together, in device pixels.
    static QRect deviceDesktop();
    // The monitors in device pixels: the X server's, else Qt's screens.
    static QList<QRect> monitors();

    // The monitor holding the largest part of a device rectangle; the
    // nearest one when it lies on none.
    static QRect monitorOf(const QRect &deviceRect);
    static QRect pointerMonitor();
    // The monitor of a shown window, else the pointer's.
    static QRect monitorOfWindow(const QWidget *window);

    static QRect toLogical(const QRect &deviceRect);
    static QRect toDevice(const QRect &logicalRect);

    // Top-left corner of a window of this size centred on a monitor.
    static QPoint centredOn(const QSize &window, const QRect &deviceMonitor);
    // Centres the window on the monitor of owner (a shown window), else on
    // the pointer's: never across the edge between two monitors.
    static void centreOnMonitorOf(QWidget *window, const QWidget *owner);
    // Top-left corner of a bar centred under a device area, kept on the
    // monitor that holds the area.
    static QPoint below(const QRect &deviceArea, const QSize &bar);
};
