/*
 * Shows a file in the desktop's file browser and opens the sound settings. showItemRequest() only
 * decides on the way, by asking the session bus for a file manager, and showInFileBrowser()
 * carries the decision out as a D-Bus call or a detached program.
 */
#include "platform/desktophelpers.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace
{

constexpr char kFileManagerService[] = "org.freedesktop.FileManager1";
constexpr char kFileManagerPath[] = "/org/freedesktop/FileManager1";

// Without a session bus address libdbus would try to launch a bus of its own.
bool fileManagerOnSessionBus()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    const QString service = QString::fromLatin1(kFileManagerService);
    QDBusConnectionInterface *names = bus.interface();
    if (names->isServiceRegistered(service))
        return true;
    // A file manager that is not running is started by the bus on demand.
    const QDBusMessage activatable = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames"));
    // Blocks the caller for up to 5 seconds. An error or a timeout gives a reply of another type
    // and counts as no file manager.
    const QDBusMessage reply = bus.call(activatable, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().constFirst().toStringList().contains(service);
}

} // namespace

namespace DesktopHelpers
{

// Fills either uri or program and arguments, never both; viaDBus tells which.
ShowItemRequest showItemRequest(const QString &path)
{
    ShowItemRequest request;
    const QFileInfo file(path);
    if (fileManagerOnSessionBus()) {
        request.viaDBus = true;
        request.uri = QUrl::fromLocalFile(file.absoluteFilePath()).toString(QUrl::FullyEncoded);
        return request;
    }
    request.program = QStringLiteral("xdg-open");
    // xdg-open would open the file itself, so it gets the folder.
    request.arguments = QStringList{file.absolutePath()};
    return request;
}

void showInFileBrowser(const QString &path)
{
    const ShowItemRequest request = showItemRequest(path);
    if (!request.viaDBus) {
        QProcess::startDetached(request.program, request.arguments);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kFileManagerService), QString::fromLatin1(kFileManagerPath),
        QString::fromLatin1(kFileManagerService), QStringLiteral("ShowItems"));
    call << QStringList{request.uri} << QString();
    // send() doesn't wait for a reply, so a failing call goes unnoticed here.
    QDBusConnection::sessionBus().send(call);
}

void openSoundSettings()
{
    QProcess::startDetached(QStringLiteral("pavucontrol"), {QStringLiteral("--tab=4")});
}

} // namespace DesktopHelpers
