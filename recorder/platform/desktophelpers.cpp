/*
 * Shows a file in the desktop's file browser and opens the sound settings. showInFileBrowser gets
 * its answer from showItemRequest, which asks the session bus up to two questions in turn and
 * hands back either a D-Bus call or a program to start. Every step passes its result on through a
 * handler, so nothing here blocks, and the handlers need a running event loop.
 */
#include "platform/desktophelpers.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QUrl>

namespace
{

constexpr char kFileManagerService[] = "org.freedesktop.FileManager1";
constexpr char kFileManagerPath[] = "/org/freedesktop/FileManager1";
// Holds for each question by itself: with both unanswered, the fallback comes after about 10 s.
constexpr int kBusTimeout_ms = 5000;

QDBusMessage busCall(const QString &method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                          QStringLiteral("/org/freedesktop/DBus"),
                                          QStringLiteral("org.freedesktop.DBus"), method);
}

// Asks the bus beside the event loop; handler gets its reply (an error
// reply when it did not answer in time).
void askBus(QDBusConnection bus, const QDBusMessage &call, QObject *context,
            std::function<void(const QDBusMessage &)> handler)
{
    // context is both the watcher's parent and the receiver, so when it is destroyed before the
    // reply, the handler is dropped uncalled.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kBusTimeout_ms), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [handler = std::move(handler)](QDBusPendingCallWatcher *pending) {
                         // Deferred because the watcher is still emitting its signal and its reply
                         // is read next.
                         pending->deleteLater();
                         handler(pending->reply());
                     });
}

// Whether a file manager serves on the session bus: running, or started by
// the bus on demand.
void whenFileManagerKnown(QObject *context, std::function<void(bool)> handler)
{
    // Without a session bus address libdbus would try to launch a bus of its own.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ||
        !QDBusConnection::sessionBus().isConnected()) {
        // Queued although the answer is known, so that handler never runs before the caller's own
        // call has returned.
        QTimer::singleShot(0, context, [handler = std::move(handler)] { handler(false); });
        return;
    }
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QString::fromLatin1(kFileManagerService);
    QDBusMessage hasOwner = busCall(QStringLiteral("NameHasOwner"));
    hasOwner << service;
    askBus(bus, hasOwner, context,
           [bus, context, service, handler = std::move(handler)](const QDBusMessage &owned) {
               // An error reply counts as no owner and leads on to the second question; value(0)
               // keeps an empty reply from being read out of range.
               if (owned.type() == QDBusMessage::ReplyMessage &&
                   owned.arguments().value(0).toBool()) {
                   handler(true);
                   return;
               }
               askBus(bus, busCall(QStringLiteral("ListActivatableNames")), context,
                      [service, handler](const QDBusMessage &names) {
                          handler(names.type() == QDBusMessage::ReplyMessage &&
                                  names.arguments().value(0).toStringList().contains(service));
                      });
           });
}

} // namespace

namespace DesktopHelpers
{

void showItemRequest(const QString &path, QObject *context,
                     std::function<void(const ShowItemRequest &)> handler)
{
    const QFileInfo file(path);
    whenFileManagerKnown(context, [file, handler = std::move(handler)](bool served) {
        ShowItemRequest request;
        if (served) {
            request.viaDBus = true;
            request.uri = QUrl::fromLocalFile(file.absoluteFilePath()).toString(QUrl::FullyEncoded);
        } else {
            request.program = QStringLiteral("xdg-open");
            // absolutePath leaves out the file name, "/tmp" for "/tmp/a.mp4"; given the file
            // itself, xdg-open would play it.
            request.arguments = QStringList{file.absolutePath()};
        }
        handler(request);
    });
}

void showInFileBrowser(const QString &path)
{
    showItemRequest(path, qApp, [](const ShowItemRequest &request) {
        if (!request.viaDBus) {
            QProcess::startDetached(request.program, request.arguments);
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QString::fromLatin1(kFileManagerService), QString::fromLatin1(kFileManagerPath),
            QString::fromLatin1(kFileManagerService), QStringLiteral("ShowItems"));
        // ShowItems takes a list of URIs and a startup id, so both arguments must be there for the
        // signature to match.
        call << QStringList{request.uri} << QString();
        QDBusConnection::sessionBus().send(call);
    });
}

void openSoundSettings()
{
    QProcess::startDetached(QStringLiteral("pavucontrol"), {QStringLiteral("--tab=4")});
}

} // namespace DesktopHelpers
