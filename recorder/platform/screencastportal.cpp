#include "platform/screencastportal.h"

#include "platform/portalrequest.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QTimer>

namespace
{

const QString kScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");

// Ordinary steps answer at once; the start may wait for a person at the
// share dialog.
constexpr int kStepTimeout_ms = 10000;
constexpr int kDialogTimeout_ms = 180000;
constexpr int kRetryDelay_ms = 1000;
// Cursor modes and persistence, as the portal numbers them.
constexpr uint kCursorHidden = 1;
constexpr uint kCursorEmbedded = 2;
constexpr uint kPersistUntilRevoked = 2;

QDBusMessage portalCall(const QString &interface, const QString &method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                          QStringLiteral("/org/freedesktop/portal/desktop"),
                                          interface, method);
}

// Reads a D-Bus structure of two integers. A value that is no D-Bus argument, such as a missing
// property, gives (0, 0), so a stream without a size ends up with an empty placement.
QPoint pairOf(const QVariant &value)
{
    int first = 0, second = 0;
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        argument.beginStructure();
        argument >> first >> second;
        argument.endStructure();
    }
    return QPoint(first, second);
}

} // namespace

void ScreenCastPortal::whenAvailable(QObject *context, std::function<void(bool)> handler)
{
    PortalRequest::readProperties(kScreenCast, context,
                                  [handler = std::move(handler)](const QVariantMap &portal) {
                                      handler(portal.value(QStringLiteral("version")).toUInt() > 0);
                                  });
}

ScreenCastPortal::ScreenCastPortal(QObject *parent) : QObject(parent) {}

ScreenCastPortal::~ScreenCastPortal()
{
    // The pending request goes first, so that no answer reaches an object being destroyed. Until
    // CreateSession has answered, m_session is empty and there is nothing to close.
    endRequest();
    // Ends the share (and the desktop's "being shared" sign) at once.
    if (!m_session.isEmpty())
        QDBusConnection::sessionBus().send(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.portal.Desktop"), m_session,
            QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")));
}

void ScreenCastPortal::start(SourceKind kind, const QString &restoreToken)
{
    m_kind = kind;
    m_grantedKind = kind == SourceKind::Window ? SourceKind::Window : SourceKind::Monitor;
    m_offeredToken = restoreToken;
    m_restoreToken.clear();
    m_createAttempts = 0;
    createSession();
}

void ScreenCastPortal::createSession()
{
    ++m_createAttempts;
    QVariantMap options;
    options.insert(QStringLiteral("session_handle_token"), PortalRequest::token("session"));
    request(QStringLiteral("CreateSession"), {}, options, &ScreenCastPortal::selectSources,
            kStepTimeout_ms);
}

void ScreenCastPortal::request(const QString &method, QVariantList arguments, QVariantMap options,
                               Step next, int timeout_ms)
{
    endRequest();
    m_request = new PortalRequest(QDBusConnection::sessionBus(), kScreenCast, method,
                                  std::move(arguments), std::move(options), timeout_ms, this);
    // The next step travels with the connection, so an answer continues the very call it belongs
    // to.
    connect(m_request, &PortalRequest::answered, this,
            [this, next](uint response, const QVariantMap &results) {
                onAnswer(next, response, results);
            });
    connect(m_request, &PortalRequest::refused, this,
            [this](const QString &reason) { fail(Failure::Refused, reason); });
    connect(m_request, &PortalRequest::timedOut, this,
            [this] { fail(Failure::NoAnswer, QString()); });
}

void ScreenCastPortal::endRequest()
{
    // Freed once its own signal has returned; what it says later is not
    // heard.
    if (m_request) {
        m_request->disconnect(this);
        m_request->deleteLater();
    }
    m_request = nullptr;
}

// Only CreateSession names selectSources as its next step, so that comparison singles out its
// answer. Response 2 to the first attempt repeats it after 1000 ms; response 2 to the second falls
// through to Refused.
void ScreenCastPortal::onAnswer(Step next, uint response, const QVariantMap &results)
{
    endRequest();
    // A desktop's portal restarts its backend after that crashed, and
    // refuses what comes in while it starts: asked once more, it answers.
    if (response == 2 && next == &ScreenCastPortal::selectSources && m_createAttempts < 2)
        QTimer::singleShot(kRetryDelay_ms, this, &ScreenCastPortal::createSession);
    else if (response == 1)
        fail(Failure::Cancelled, QString());
    else if (response != 0)
        fail(Failure::Refused, QStringLiteral("the desktop ended the request"));
    else
        (this->*next)(results);
}

void ScreenCastPortal::fail(Failure failure, const QString &detail)
{
    // Let go before the signal: a slot that calls start() again would otherwise lose its new
    // request here.
    endRequest();
    emit failed(failure, detail);
}

void ScreenCastPortal::selectSources(const QVariantMap &created)
{
    m_session = PortalRequest::sessionHandle(created);
    if (m_session.isEmpty()) {
        fail(Failure::Refused, QStringLiteral("the portal made no session"));
        return;
    }
    // A session started anew meanwhile goes on from its own answer.
    PortalRequest::readProperties(kScreenCast, this,
                                  [this, session = m_session](const QVariantMap &portal) {
                                      if (session == m_session)
                                          selectSourcesOffered(portal);
                                  });
}

void ScreenCastPortal::selectSourcesOffered(const QVariantMap &portal)
{
    const uint cursorModes = portal.value(QStringLiteral("AvailableCursorModes")).toUInt();
    QVariantMap options;
    // A desktop that shares no windows would refuse the request for one.
    uint types = uint(m_kind);
    if (m_kind == SourceKind::MonitorOrWindow)
        types &= qMax(1u, portal.value(QStringLiteral("AvailableSourceTypes")).toUInt());
    options.insert(QStringLiteral("types"), types);
    options.insert(QStringLiteral("multiple"), false);
    if (cursorModes & kCursorEmbedded)
        options.insert(QStringLiteral("cursor_mode"), kCursorEmbedded);
    else if (cursorModes & kCursorHidden)
        options.insert(QStringLiteral("cursor_mode"), kCursorHidden);
    // Grants that outlive the session came with version 4. A window is
    // picked anew each time: a kept grant would pick the last one unasked
    // (the token a window's grant gives is not kept).
    if (m_kind != SourceKind::Window && portal.value(QStringLiteral("version")).toUInt() >= 4) {
        options.insert(QStringLiteral("persist_mode"), kPersistUntilRevoked);
        if (!m_offeredToken.isEmpty())
            options.insert(QStringLiteral("restore_token"), m_offeredToken);
    }
    request(QStringLiteral("SelectSources"), {QVariant::fromValue(QDBusObjectPath(m_session))},
            options, &ScreenCastPortal::startStream, kStepTimeout_ms);
}

void ScreenCastPortal::startStream(const QVariantMap &)
{
    // The session path, not the previous results, carries the conversation on. The long limit
    // applies to this step alone.
    request(QStringLiteral("Start"), {QVariant::fromValue(QDBusObjectPath(m_session)), QString()},
            {}, &ScreenCastPortal::openPipeWire, kDialogTimeout_ms);
}

void ScreenCastPortal::openPipeWire(const QVariantMap &startedResults)
{
    // A token offered and not given back was refused; the new one (if any)
    // replaces it.
    m_restoreToken = startedResults.value(QStringLiteral("restore_token")).toString();
    uint node = 0;
    QRect placement;
    const QDBusArgument streams =
        startedResults.value(QStringLiteral("streams")).value<QDBusArgument>();
    streams.beginArray();
    while (!streams.atEnd()) {
        uint streamNode = 0;
        QVariantMap properties;
        streams.beginStructure();
        streams >> streamNode >> properties;
        streams.endStructure();
        if (node != 0)
            continue; // one source was asked for
        node = streamNode;
        const QPoint size = pairOf(properties.value(QStringLiteral("size")));
        placement =
            QRect(pairOf(properties.value(QStringLiteral("position"))), QSize(size.x(), size.y()));
        m_placed = properties.contains(QStringLiteral("position"));
        // Said since the portal's version 3; before that, what was asked for.
        const uint type = properties.value(QStringLiteral("source_type"), uint(m_kind)).toUInt();
        m_grantedKind = type == uint(SourceKind::Window) ? SourceKind::Window : SourceKind::Monitor;
    }
    streams.endArray();
    if (node == 0) {
        fail(Failure::Refused, QStringLiteral("the desktop shared no stream"));
        return;
    }

    QDBusMessage call = portalCall(kScreenCast, QStringLiteral("OpenPipeWireRemote"));
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariantMap();
    // The call's own time limit bounds this step.
    auto *watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(call, kStepTimeout_ms), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, node, placement](QDBusPendingCallWatcher *pending) {
                pending->deleteLater();
                const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *pending;
                if (reply.isError() || !reply.value().isValid())
                    fail(Failure::Refused,
                         QStringLiteral("OpenPipeWireRemote: %1").arg(reply.error().message()));
                else
                    emit started(reply.value(), node, placement);
            });
}
