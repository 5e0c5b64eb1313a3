/*
 * Finds the monitor a rectangle, a window or the pointer belongs to, and converts rectangles
 * between device pixels and Qt's coordinates so that windows can be placed there. Monitors are
 * compared in device pixels through bestHolder(); toLogical() comes last, when a window position
 * is worked out. No state is kept between calls, but the conversions need at least one screen.
 */
#include "windows/desktopgeometry.h"

#include "platform/monitors.h"
#include "platform/windowfinder.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtMath>
#include <climits>

namespace
{

QRect deviceGeometry(const QScreen *screen)
{
    const QRect logical = screen->geometry();
    const qreal scale = screen->devicePixelRatio();
    // Only the size is scaled. Taking off 0.01 before rounding up keeps a product such as
    // 1920.000001 at 1920 instead of 1921.
    return QRect(logical.topLeft(), QSize(qCeil(logical.width() * scale - 0.01),
                                          qCeil(logical.height() * scale - 0.01)));
}

// Pixels between two rectangles along both axes; 0 when they meet.
int distance(const QRect &rect, const QRect &other)
{
    // right() is the last column inside, so a rectangle ending at 1919 and one starting at 1920
    // are 1 apart; overlap on an axis gives 0.
    const int dx = qMax(0, qMax(other.left() - rect.right(), rect.left() - other.right()));
    const int dy = qMax(0, qMax(other.top() - rect.bottom(), rect.top() - other.bottom()));
    return dx + dy;
}

// The rectangle of candidates holding the largest part of rect, else the
// nearest.
QRect bestHolder(const QList<QRect> &candidates, const QRect &rect)
{
    QRect best;
    // Below any real area, so the first candidate is taken even without overlap. An empty list
    // leaves best a null rectangle.
    qint64 bestArea = -1;
    int bestDistance = INT_MAX;
    for (const QRect &candidate : candidates) {
        const QRect common = candidate & rect;
        const qint64 area = qint64(common.width()) * common.height();
        const int away = distance(candidate, rect);
        // With monitors at x 0 and 1920, each 1920 wide, a 400x100 area at x 1800 shares 12000 and
        // 28000 pixels with them, so the second wins. At x 5000 both share 0, and distance
        // decides: 3081 against 1161. A full tie keeps the earlier candidate.
        if (area > bestArea || (area == bestArea && away < bestDistance)) {
            best = candidate;
            bestArea = area;
            bestDistance = away;
        }
    }
    return best;
}

QList<QRect> qtScreens()
{
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens << deviceGeometry(screen);
    return screens;
}

const QScreen *screenHolding(const QRect &deviceRect)
{
    // The holder is one of the deviceGeometry() rectangles, so comparing for equality below finds
    // its screen again.
    const QRect holder = bestHolder(qtScreens(), deviceRect);
    for (const QScreen *screen : QGuiApplication::screens())
        if (deviceGeometry(screen) == holder)
            return screen;
    return QGuiApplication::primaryScreen();
}

// Scales rect about origin, edges rounded to whole pixels.
QRect scaled(const QRect &rect, const QPoint &origin, qreal scale)
{
    // With origin (1920, 0) and scale 2, the corner (2020, 50) lies 100 and 50 from the origin and
    // moves to (2120, 100).
    const QPointF topLeft = origin + QPointF(rect.topLeft() - origin) * scale;
    return QRect(topLeft.toPoint(), (QSizeF(rect.size()) * scale).toSize());
}

} // namespace

QRect DesktopGeometry::deviceDesktop()
{
    QRect desktop;
    for (const QRect &screen : qtScreens())
        desktop |= screen;
    return desktop;
}

QList<QRect> DesktopGeometry::monitors()
{
    const QList<QRect> fromServer = Monitors::list();
    return fromServer.isEmpty() ? qtScreens() : fromServer;
}

QRect DesktopGeometry::monitorOf(const QRect &deviceRect)
{
    return bestHolder(monitors(), deviceRect);
}

QRect DesktopGeometry::pointerMonitor()
{
    // One pixel gives the pointer an area, so overlap can pick the monitor.
    return monitorOf(QRect(WindowFinder::pointerPosition(), QSize(1, 1)));
}

QRect DesktopGeometry::monitorOfWindow(const QWidget *window)
{
    // A hidden or minimised window gives no useful position, so the pointer stands in for it.
    if (window && window->isVisible() && !window->isMinimized())
        return monitorOf(toDevice(window->frameGeometry()));
    return pointerMonitor();
}

QRect DesktopGeometry::toLogical(const QRect &deviceRect)
{
    const QScreen *screen = screenHolding(deviceRect);
    // The inverse of toDevice(): the same fixed corner, with the factor turned round.
    return scaled(deviceRect, screen->geometry().topLeft(), 1 / screen->devicePixelRatio());
}

QRect DesktopGeometry::toDevice(const QRect &logicalRect)
{
    // The centre decides, so a window across two screens is scaled wholly by one factor.
    const QScreen *screen = QGuiApplication::screenAt(logicalRect.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return scaled(logicalRect, screen->geometry().topLeft(), screen->devicePixelRatio());
}

QPoint DesktopGeometry::centredOn(const QSize &window, const QRect &deviceMonitor)
{
    const QRect monitor = toLogical(deviceMonitor);
    // A 400x200 window on a 1920x1080 monitor at (1920, 0) goes to (2680, 440).
    return QPoint(monitor.x() + (monitor.width() - window.width()) / 2,
                  monitor.y() + (monitor.height() - window.height()) / 2);
}

void DesktopGeometry::centreOnMonitorOf(QWidget *window, const QWidget *owner)
{
    window->move(centredOn(window->size(), monitorOfWindow(owner)));
}

QPoint DesktopGeometry::below(const QRect &deviceArea, const QSize &bar)
{
    const QRect monitor = toLogical(monitorOf(deviceArea));
    const QRect area = toLogical(deviceArea);
    int x = area.left() + area.width() / 2 - bar.width() / 2;
    int y = area.top() + area.height();
    // A bar 50 high under an area filling a 1080-high monitor would start at 1080; the limit pulls
    // it up to 1030, over the area. The bar must fit the monitor, since qBound needs its lower
    // limit to be no greater than its upper.
    x = qBound(monitor.left(), x, monitor.left() + monitor.width() - bar.width());
    y = qBound(monitor.top(), y, monitor.top() + monitor.height() - bar.height());
    return QPoint(x, y);
}
