#pragma once

#include <QList>
#include <QRect>
#include <QString>

// The KDE Plasma Wayland desktop the test command starts
// (scripts/kde-session.sh names its environment in MIRELCAP_KDE_SESSION),
// seen from a test: its windows as KWin knows them (Wayland ones included),
// and a keyboard and pointer that reach every window, through KWin's fake
// input. The desktop's own dialogs are found by what they say to assistive
// technology (names and roles), so no offset depends on their fonts.
class KdeSession
{
public:
    struct Window {
        QString resourceClass;
        QString caption;
        QRect frame;
        QRect client; // the window's own surface, inside its decoration
    };

    // Takes on the session's variables; false with the reason when there is
    // no session. Call before the application object exists.
    static bool enter(QString *error);

    // Every window KWin manages, as a KWin script lists them.
    static QList<Window> windows();
    // The frame of the first window of this class; empty when none shows.
    static QRect find(const QString &resourceClass);
    // Where the first control of this role ("push button", "page tab",
    // "label") and name shows in a window of this class, on the desktop;
    // empty when none does.
    static QRect control(const QString &resourceClass, const QString &role, const QString &name);
    // Presses and releases keys (Linux key codes) / clicks the left button.
    static bool pressKeys(const QList<uint> &codes);
    static bool click(const QPoint &point);
};
