/*
 * Matches a picture size to one of the screens, with the pointer settling ties, and reads both
 * screens and pointer from Qt. screens() and pointer() scale Qt's logical coordinates about the
 * screen's corner by the same rule, so find() can compare their results.
 */
#include "platform/sharedmonitor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

SharedMonitor::Match SharedMonitor::find(const QSize &size, const QList<Screen> &screens,
                                         const QPoint &pointer)
{
    if (screens.isEmpty())
        return {QRect(QPoint(0, 0), size), QString(), true};
    QList<Screen> sized;
    std::copy_if(screens.cbegin(), screens.cend(), std::back_inserter(sized),
                 [&](const Screen &screen) { return screen.geometry.size() == size; });
    if (sized.size() == 1)
        return {sized.first().geometry, sized.first().name, false};
    // With no screen of that size every screen competes. The list cannot be empty here, so first()
    // below is there to fall back on.
    const QList<Screen> &candidates = sized.isEmpty() ? screens : sized;
    const auto underPointer =
        std::find_if(candidates.cbegin(), candidates.cend(),
                     [&](const Screen &screen) { return screen.geometry.contains(pointer); });
    const Screen &taken = underPointer != candidates.cend() ? *underPointer : candidates.first();
    return {taken.geometry, taken.name, true};
}

QList<SharedMonitor::Screen> SharedMonitor::screens()
{
    QList<Screen> result;
    // Qt keeps each screen's corner in both systems and scales the rest.
    for (const QScreen *screen : QGuiApplication::screens())
        result.append(
            {screen->name(), QRect(screen->geometry().topLeft(),
                                   screen->geometry().size() * screen->devicePixelRatio())});
    return result;
}

QPoint SharedMonitor::pointer()
{
    const QPoint logical = QCursor::pos();
    const QScreen *screen = QGuiApplication::screenAt(logical);
    if (!screen)
        return logical;
    const QPoint corner = screen->geometry().topLeft();
    // With the corner at x 1920 and a ratio of 2, a logical x of 2020 becomes 1920 + 100 * 2 =
    // 2120.
    return corner + (logical - corner) * screen->devicePixelRatio();
}
