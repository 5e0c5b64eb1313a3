#pragma once

#include "support/testenvironment.h"
#include "wayland/sessionenvironment.h"

#include <QDBusConnection>
#include <QString>
#include <memory>

class QProcess;

// The GNOME Wayland desktop the test command starts (scripts/gnome-session.sh
// names its environment in MIRELCAP_GNOME_SESSION), seen from a test: its
// variables, its portal's grants and a keyboard that types into Wayland
// windows.
class GnomeSession
{
public:
    // Takes on the session's variables (display, bus, sound server); false
    // with the reason when there is no session. Call before the application
    // object exists.
    static bool enter(QString *error);

    // A grant to share the monitor, as the desktop's dialog would have kept
    // it: the restore token that skips the dialog.
    static QString grantScreen();
    // Presses and releases a key (an X keysym) as the user would, through
    // the compositor.
    bool pressKey(uint keysym);
    // A Wayland-native terminal covering the monitor in one colour, showing
    // nothing but that; ended with the session object.
    bool showWaylandWindow(const QString &colour);

    ~GnomeSession();

private:
    QString m_remoteDesktop;
    std::unique_ptr<QProcess> m_window;
};

// MIRELCAP_TEST_MAIN for a test that runs inside the GNOME session when
// inSession holds.
#define MIRELCAP_GNOME_TEST_MAIN(TestClass, inSession)                                             \
    MIRELCAP_SESSION_TEST_MAIN(TestClass, inSession, GnomeSession)
