/*
 * Makes one call to the desktop portal and reports its outcome as a signal. The portal answers
 * twice: the method call returns at once, and the real result follows as a Response signal on a
 * request object. The constructor works out that object's path beforehand, and onResponse() turns
 * the signal into answered().
 */
#include "platform/portalrequest.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace
{

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kResponse = QStringLiteral("Response");
// The call itself answers at once, whatever the desktop then asks.
constexpr int kCallTimeout_ms = 10000;

} // namespace

PortalRequest::PortalRequest(QDBusConnection bus, const QString &interface, const QString &method,
                             QVariantList arguments, QVariantMap options, int answerTimeout_ms,
                             QObject *parent)
    : QObject(parent), m_bus(std::move(bus))
{
    const QString handle = token("request");
    // The portal builds the path from the caller's bus name and the token: ":1.42" becomes "1_42",
    // giving .../request/1_42/mirelcap_request1.
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    m_path = kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + handle;
    // Subscribed before the call is sent, or a quick Response could be lost.
    m_bus.connect(kService, m_path, kRequest, kResponse, this, SLOT(onResponse(QDBusMessage)));
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, &PortalRequest::timedOut);
    // With 0 or less no timer runs, and the wait for the Response has no limit.
    if (answerTimeout_ms > 0)
        m_timeout.start(answerTimeout_ms);

    options.insert(QStringLiteral("handle_token"), handle);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, interface, method);
    call.setArguments(arguments << options);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeout_ms), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, method](QDBusPendingCallWatcher *pending) {
                pending->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *pending;
                // A successful reply needs nothing more, as the result comes by Response. After an
                // error none is expected, so the timer stops too.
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
    // One count serves all kinds, so tokens differ within the process: request1, then session2.
    static int count = 0;
    return QStringLiteral("mirelcap_%1%2").arg(QLatin1String(kind)).arg(++count);
}

QVariant PortalRequest::property(const QString &interface, const QString &name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << interface << name;
    // Blocks the caller for up to two seconds; failure gives an invalid QVariant.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QVariant();
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

QString PortalRequest::sessionHandle(const QVariantMap &results)
{
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    // The handle is accepted either as an object path or as a plain string.
    return handle.userType() == qMetaTypeId<QDBusObjectPath>()
               ? handle.value<QDBusObjectPath>().path()
               : handle.toString();
}

void PortalRequest::onResponse(const QDBusMessage &message)
{
    // The signal must carry both the response code and the results.
    if (message.path() != m_path || message.arguments().size() < 2)
        return;
    m_timeout.stop();
    emit answered(message.arguments().at(0).toUInt(),
                  qdbus_cast<QVariantMap>(message.arguments().at(1)));
}
