#include "platform/globalshortcutsportal.h"

#include "platform/shortcutkeynames.h"

// The portal's request pattern: a call returns the path of a Request object
// at once and the result follows as that object's Response signal. The path
// is known beforehand (sender name and a token of ours), so the signal is
// subscribed before the call: a fast desktop could answer before the reply
// of the call itself arrives.

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace
{

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
constexpr int kCallTimeout_ms = 10000;

// One entry of the a(sa{sv}) list BindShortcuts takes.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

// The key as the freedesktop shortcut format writes triggers: "CTRL+SHIFT+F6".
QString triggerOf(const QKeySequence &sequence)
{
    return ShortcutKeyNames::of(sequence, {"CTRL", "ALT", "SHIFT", "LOGO"}).join('+');
}

} // namespace

Q_DECLARE_METATYPE(PortalShortcut)

namespace
{

QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace

GlobalShortcutsPortal::GlobalShortcutsPortal(QObject *parent)
    : QObject(parent), m_bus(QDBusConnection::sessionBus())
{
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    m_answerTimeout.setSingleShot(true);
    m_answerTimeout.setInterval(kCallTimeout_ms);
    connect(&m_answerTimeout, &QTimer::timeout, this, &GlobalShortcutsPortal::fail);
}

void GlobalShortcutsPortal::bind(const QList<Shortcut> &shortcuts)
{
    m_shortcuts = shortcuts;
    switch (m_state) {
    case State::Idle:
        break;
    case State::Bound:
        bindShortcuts();
        return;
    default:
        // The step under way takes the new keys when it gets to them.
        return;
    }
    m_state = State::Checking;
    if (!m_bus.isConnected()) {
        QTimer::singleShot(0, this, &GlobalShortcutsPortal::fail);
        return;
    }
    // The interface is offered when the portal has a version for it.
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kInterface << QStringLiteral("version");
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get, kCallTimeout_ms), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &GlobalShortcutsPortal::onVersion);
}

void GlobalShortcutsPortal::onVersion(QDBusPendingCallWatcher *watcher)
{
    watcher->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *watcher;
    if (reply.isError() || reply.value().variant().toUInt() == 0) {
        fail();
        return;
    }
    createSession();
}

void GlobalShortcutsPortal::createSession()
{
    m_state = State::CreatingSession;
    const QString token = QStringLiteral("mirelcap_session%1").arg(++m_tokens);
    callWithRequest(QStringLiteral("CreateSession"), {},
                    {{QStringLiteral("session_handle_token"), token}});
}

void GlobalShortcutsPortal::bindShortcuts()
{
    m_state = State::Binding;
    QList<PortalShortcut> shortcuts;
    for (const Shortcut &shortcut : qAsConst(m_shortcuts))
        shortcuts.append(
            {shortcut.id,
             {{QStringLiteral("description"), shortcut.description},
              {QStringLiteral("preferred_trigger"), triggerOf(shortcut.preferredKey)}}});
    callWithRequest(QStringLiteral("BindShortcuts"),
                    {QVariant::fromValue(QDBusObjectPath(m_session)),
                     QVariant::fromValue(shortcuts), QString()},
                    {});
}

void GlobalShortcutsPortal::callWithRequest(const QString &method, QList<QVariant> arguments,
                                            QVariantMap options)
{
    const QString token = QStringLiteral("mirelcap%1").arg(++m_tokens);
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString request = kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    if (!m_request.isEmpty())
        m_bus.disconnect(kService, m_request, kRequestInterface, QStringLiteral("Response"), this,
                         SLOT(onResponse(QDBusMessage)));
    m_request = request;
    m_bus.connect(kService, m_request, kRequestInterface, QStringLiteral("Response"), this,
                  SLOT(onResponse(QDBusMessage)));

    options.insert(QStringLiteral("handle_token"), token);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call.setArguments(arguments << options);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeout_ms), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        if (w->isError())
            fail();
    });
    // Binding may wait on the desktop's own dialog: only the session has a
    // time limit.
    if (m_state == State::CreatingSession)
        m_answerTimeout.start();
}

void GlobalShortcutsPortal::onResponse(const QDBusMessage &message)
{
    if (message.path() != m_request || message.arguments().size() < 2)
        return;
    m_answerTimeout.stop();
    const uint response = message.arguments().at(0).toUInt();
    const QVariantMap results = qdbus_cast<QVariantMap>(message.arguments().at(1));
    if (response != 0) {
        fail();
        return;
    }
    if (m_state == State::CreatingSession) {
        // Older portals give the handle as a string, newer as an object path.
        const QVariant handle = results.value(QStringLiteral("session_handle"));
        m_session = handle.userType() == qMetaTypeId<QDBusObjectPath>()
                        ? handle.value<QDBusObjectPath>().path()
                        : handle.toString();
        if (m_session.isEmpty()) {
            fail();
            return;
        }
        m_bus.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                      SLOT(onActivated(QDBusMessage)));
        bindShortcuts();
    } else if (m_state == State::Binding) {
        m_state = State::Bound;
        m_bound = true;
        emit bound();
    }
}

void GlobalShortcutsPortal::onActivated(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2 || arguments.at(0).value<QDBusObjectPath>().path() != m_session)
        return;
    const QString id = arguments.at(1).toString();
    for (const Shortcut &shortcut : qAsConst(m_shortcuts))
        if (shortcut.id == id)
            emit activated(id);
}

void GlobalShortcutsPortal::fail()
{
    m_answerTimeout.stop();
    // New keys refused: the desktop keeps the shortcuts it had.
    if (m_bound) {
        m_state = State::Bound;
        return;
    }
    if (m_state == State::Unavailable)
        return;
    m_state = State::Unavailable;
    emit unavailable();
}
