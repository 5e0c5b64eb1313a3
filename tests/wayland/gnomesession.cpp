/*
 * Works a GNOME session through its bus and two helper programs. A screen grant is written with
 * gdbus, keys go to Mutter's remote-desktop interface, and the coloured window is a foot terminal.
 * pressKey() creates its remote-desktop session on first use and keeps the path for later presses.
 * The destructor ends the terminal and stops that session.
 */
#include "wayland/gnomesession.h"

#include "wayland/sessionenvironment.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QProcess>
#include <QUuid>

namespace
{

const QString kRemoteDesktop = QStringLiteral("org.gnome.Mutter.RemoteDesktop");

QDBusMessage callRemoteDesktop(const QString &path, const QString &interface, const QString &method,
                               const QVariantList &arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(kRemoteDesktop, path, interface, method);
    call.setArguments(arguments);
    // Blocks for up to 10 seconds. An error or timeout comes back as a message of another type
    // than ReplyMessage, which is what pressKey() tests for.
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
}

} // namespace

bool GnomeSession::enter(QString *error)
{
    return enterSession("MIRELCAP_GNOME_SESSION", "GNOME", error);
}

QString GnomeSession::grantScreen()
{
    // The token is the entry's key in the "screencast" table, so a new one for each grant leaves
    // earlier grants alone.
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The data names the one virtual monitor of the test session.
    const int exitCode =
        QProcess::execute(QStringLiteral("gdbus"),
                          {"call", "--session", "-d", "org.freedesktop.impl.portal.PermissionStore",
                           "-o", "/org/freedesktop/impl/portal/PermissionStore", "-m",
                           "org.freedesktop.impl.portal.PermissionStore.Set", "screencast", "true",
                           token, "{'': ['yes']}",
                           "<('GNOME', uint32 1, <(int64 0, int64 0, [(uint32 0, uint32 1, "
                           "<'MetaVendor:MetaVirtualMonitor:0x00'>)])>)>"});
    // gdbus ends with another code when the call fails, and execute() gives a negative one when
    // gdbus cannot start; both yield an empty token.
    return exitCode == 0 ? token : QString();
}

bool GnomeSession::pressKey(uint keysym)
{
    // The compositor ends a remote-desktop session when its caller leaves:
    // this connection keeps it.
    if (m_remoteDesktop.isEmpty()) {
        const QDBusMessage created =
            callRemoteDesktop(QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), kRemoteDesktop,
                              QStringLiteral("CreateSession"));
        if (created.type() != QDBusMessage::ReplyMessage)
            return false;
        // The reply names the new session's object; Start, the key calls and the final Stop are
        // addressed to it.
        m_remoteDesktop = created.arguments().value(0).value<QDBusObjectPath>().path();
        if (callRemoteDesktop(m_remoteDesktop, kRemoteDesktop + QStringLiteral(".Session"),
                              QStringLiteral("Start"))
                .type() != QDBusMessage::ReplyMessage)
            return false;
    }
    // The types matter: D-Bus gets its signature from the variants, here an unsigned integer and a
    // boolean.
    for (const bool pressed : {true, false})
        if (callRemoteDesktop(m_remoteDesktop, kRemoteDesktop + QStringLiteral(".Session"),
                              QStringLiteral("NotifyKeyboardKeysym"), {keysym, pressed})
                .type() != QDBusMessage::ReplyMessage)
            return false;
    return true;
}

bool GnomeSession::showWaylandWindow(const QString &colour)
{
    // Replacing an earlier QProcess destroys it, which kills its terminal.
    m_window = std::make_unique<QProcess>();
    m_window->setProcessChannelMode(QProcess::ForwardedChannels);
    // foot takes the colour as six hex digits without "#", such as ff0000. The sleep runs in place
    // of a shell, so no prompt appears.
    m_window->start(QStringLiteral("foot"),
                    {"--fullscreen", "-o", "colors.background=" + colour, "sleep", "3600"});
    // True means that the process runs; its window may appear later.
    return m_window->waitForStarted(10000);
}

GnomeSession::~GnomeSession()
{
    if (m_window) {
        m_window->kill();
        m_window->waitForFinished(5000);
    }
    if (!m_remoteDesktop.isEmpty())
        callRemoteDesktop(m_remoteDesktop, kRemoteDesktop + QStringLiteral(".Session"),
                          QStringLiteral("Stop"));
}
