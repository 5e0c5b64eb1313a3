/*
 * Sends one portal method call over D-Bus and reports how it ended as a signal. The constructor
 * works out the Request's path, subscribes to its Response, arms the timer and only then sends the
 * call. A D-Bus error ends in refused, a Response in answered, the timer in timedOut. The static
 * helpers keep no request: they make tokens, read an interface's properties and unpack a session
 * handle.
 */
#include "platform/portalrequest.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace
{

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kResponse = QStringLiteral("Response");
// The call itself answers at once, whatever the desktop then asks.
constexpr int kCallTimeout_ms = 10000;
constexpr int kPropertiesTimeout_ms = 2000;

} // namespace

PortalRequest::PortalRequest(QDBusConnection bus, const QString &interface, const QString &method,
                             QVariantList arguments, QVariantMap options, int answerTimeout_ms,
                             QObject *parent)
    : QObject(parent), m_bus(std::move(bus))
{
    const QString handle = token("request");
    // The portal builds the same path from the caller's bus name, without its colon and with dots
    // as underscores: ":1.42" and token mirelcap_request2 give .../request/1_42/mirelcap_request2.
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    m_path = kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + handle;
    m_bus.connect(kService, m_path, kRequest, kResponse, this, SLOT(onResponse(QDBusMessage)));
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, &PortalRequest::timedOut);
    if (answerTimeout_ms > 0)
        m_timeout.start(answerTimeout_ms);

    // Without this token the portal would pick a path of its own and the subscription above would
    // hear nothing. The options go in as the last argument.
    options.insert(QStringLiteral("handle_token"), handle);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, interface, method);
    call.setArguments(arguments << options);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeout_ms), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, method](QDBusPendingCallWatcher *pending) {
                pending->deleteLater();
                // A good reply changes nothing here: the timer runs on until the Response comes.
                const QDBusPendingReply<QDBusObjectPath> reply = *pending;
                if (reply.isError()) {
                    m_timeout.stop();
                    emit refused(QStringLiteral("%1: %2").arg(method, reply.error().message()));
                }
            });
}

PortalRequest::~PortalRequest()
{
    m_bus.disconnect(kService, m_path, kRequest, kResponse, this, SLOT(onResponse(QDBusMessage)));
}

QString PortalRequest::token(const char *kind)
{
    // One count serves all kinds: a session token ending in 1 is followed by a request token
    // ending in 2.
    static int count = 0;
    return QStringLiteral("mirelcap_%1%2").arg(QLatin1String(kind)).arg(++count);
}

void PortalRequest::readProperties(const QString &interface, QObject *context,
                                   std::function<void(const QVariantMap &)> handler)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A call on no bus never ends.
    if (!bus.isConnected()) {
        // Still goes through the event loop, so the handler does not run before this function has
        // returned.
        QTimer::singleShot(0, context, [handler = std::move(handler)] { handler({}); });
        return;
    }
    QDBusMessage getAll = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("GetAll"));
    getAll << interface;
    // A desktop whose portal hangs would otherwise hold the window a while.
    auto *watcher =
        new QDBusPendingCallWatcher(bus.asyncCall(getAll, kPropertiesTimeout_ms), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [handler = std::move(handler)](QDBusPendingCallWatcher *pending) {
                         pending->deleteLater();
                         const QDBusPendingReply<QVariantMap> reply = *pending;
                         // A failed read looks like an interface without properties: a version
                         // looked up in it converts to 0.
                         handler(reply.isError() ? QVariantMap() : reply.value());
                     });
}

QString PortalRequest::sessionHandle(const QVariantMap &results)
{
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    // A missing handle falls through to an empty string, which callers can test for.
    return handle.userType() == qMetaTypeId<QDBusObjectPath>()
               ? handle.value<QDBusObjectPath>().path()
               : handle.toString();
}

void PortalRequest::onResponse(const QDBusMessage &message)
{
    if (message.path() != m_path || message.arguments().size() < 2)
        return;
    // Stopped before the signal goes out, so timedOut cannot follow an answer.
    m_timeout.stop();
    emit answered(message.arguments().at(0).toUInt(),
                  qdbus_cast<QVariantMap>(message.arguments().at(1)));
}
