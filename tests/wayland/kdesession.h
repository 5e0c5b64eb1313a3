#pragma once

#include <QList>
#include <QRect>
#include <QString>

// The KDE Plasma Wayland desktop the test command starts
// (scripts/kde-session.sh names its environment in MIRELCAP_KDE_SESSION),
// seen from a test: its windows as KWin knows them (Wayland ones included),
// and a keyboard and pointer that reach every window, through KWin's fake
// input.
class KdeSession
{
public:
    struct Window {
        QString resourceClass;
        QString caption;
        QRect frame;
    };

    // Takes on the session's variables; false with the reason when there is
    // no session. Call before the application object exists.
    static bool enter(QString *error);

    // Every window KWin manages, as a KWin script lists them.
    static QList<Window> windows();
    // The frame of the first window of this class; empty when none shows.
    static QRect find(const QString &resourceClass);
    // Presses and releases keys (Linux key codes) / clicks the left button.
    static bool pressKeys(const QList<uint> &codes);
    static bool click(const QPoint &point);
};
