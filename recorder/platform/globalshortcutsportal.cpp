/*
 * Takes a set of shortcuts to the desktop portal over D-Bus one asynchronous step at a time:
 * version check, session, binding and, where needed, a listing. m_state names the step under way,
 * and the shared handlers onAnswer() and fail() read it to decide what comes next. A finished run
 * emits bound() with what the desktop holds, a failed first run unavailable(). After that, a new
 * bind() reuses the open session and starts at the binding step. Key presses arrive separately, as
 * the portal's Activated signal.
 */
#include "platform/globalshortcutsportal.h"

#include "platform/portalrequest.h"
#include "platform/shortcutkeynames.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QTimer>

#include <algorithm>

namespace
{

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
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

// Has to stand at global scope, which is why the unnamed namespace is closed before it and opened
// again after it. The type must be declared before the constructor registers it.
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

// Reads the fields in the order operator<< writes them; both must match the (sa{sv}) signature, so
// a change to one needs the same change in the other.
const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

// The shortcuts an answer names, with the key the desktop gave each.
GlobalShortcutsPortal::Bindings bindingsIn(const QVariantMap &results)
{
    GlobalShortcutsPortal::Bindings bindings;
    const QVariant list = results.value(QStringLiteral("shortcuts"));
    // Qt hands over a nested D-Bus type it was not told to unpack as a QDBusArgument. An answer
    // without "shortcuts" gives an invalid variant and so ends here, with no bindings.
    if (!list.canConvert<QDBusArgument>())
        return bindings;
    // A shortcut without a trigger_description still gets an entry, with an empty text, and so
    // counts as held.
    for (const PortalShortcut &shortcut : qdbus_cast<QList<PortalShortcut>>(list))
        bindings.insert(
            shortcut.id,
            shortcut.properties.value(QStringLiteral("trigger_description")).toString());
    return bindings;
}

} // namespace

GlobalShortcutsPortal::GlobalShortcutsPortal(QObject *parent)
    : QObject(parent), m_bus(QDBusConnection::sessionBus())
{
    // Without these registrations QtDBus cannot marshal the list that shortcutList() wraps in a
    // QVariant.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
}

void GlobalShortcutsPortal::bind(const QList<Shortcut> &shortcuts)
{
    // Stored before the state is looked at, because shortcutList() reads m_shortcuts each time a
    // request is built.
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
        // Fails from the event loop, so that unavailable() comes after bind() has returned, as it
        // does when a call is refused.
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
    // An error covers a missing portal, a missing interface and a call that ran out of time; a
    // version of 0 counts as no interface too.
    if (reply.isError() || reply.value().variant().toUInt() == 0) {
        fail();
        return;
    }
    createSession();
}

void GlobalShortcutsPortal::createSession()
{
    m_state = State::CreatingSession;
    // Some desktops take the keys only here and ignore BindShortcuts.
    callWithRequest(QStringLiteral("CreateSession"), {},
                    {{QStringLiteral("session_handle_token"), PortalRequest::token("session")},
                     {QStringLiteral("shortcuts"), shortcutList()}});
}

QVariant GlobalShortcutsPortal::shortcutList() const
{
    QList<PortalShortcut> shortcuts;
    for (const Shortcut &shortcut : m_shortcuts)
        shortcuts.append(
            {shortcut.id,
             {{QStringLiteral("description"), shortcut.description},
              {QStringLiteral("preferred_trigger"), triggerOf(shortcut.preferredKey)}}});
    return QVariant::fromValue(shortcuts);
}

void GlobalShortcutsPortal::bindShortcuts()
{
    // Set before the call, since callWithRequest() reads the state to choose the time limit.
    m_state = State::Binding;
    callWithRequest(QStringLiteral("BindShortcuts"),
                    {QVariant::fromValue(QDBusObjectPath(m_session)), shortcutList(), QString()},
                    {});
}

void GlobalShortcutsPortal::listShortcuts()
{
    m_state = State::Listing;
    callWithRequest(QStringLiteral("ListShortcuts"),
                    {QVariant::fromValue(QDBusObjectPath(m_session))}, {});
}

void GlobalShortcutsPortal::finishBinding()
{
    // Keys of others (or of an earlier run) are not ours to count.
    for (auto it = m_bindings.begin(); it != m_bindings.end();)
        it = std::any_of(m_shortcuts.cbegin(), m_shortcuts.cend(),
                         [&](const Shortcut &shortcut) { return shortcut.id == it.key(); })
                 ? std::next(it)
                 : m_bindings.erase(it);
    // The state is settled before the signal goes out, so a slot that calls bind() from it starts
    // a new binding at once.
    m_state = State::Bound;
    m_bound = true;
    qInfo("Hotkeys: the desktop holds %d of %d shortcuts", int(m_bindings.size()),
          int(m_shortcuts.size()));
    emit bound(m_bindings);
}

void GlobalShortcutsPortal::callWithRequest(const QString &method, QList<QVariant> arguments,
                                            QVariantMap options)
{
    // The earlier request is cut off first, so a late answer of its own cannot be taken for the
    // answer to the new step. It is deleted later, not here, because this often runs inside that
    // request's answered() signal, by way of onAnswer().
    if (m_request) {
        m_request->disconnect(this);
        m_request->deleteLater();
    }
    // Binding may wait on the desktop's own dialog: only the session and the
    // listing have a time limit.
    m_request =
        new PortalRequest(m_bus, kInterface, method, std::move(arguments), std::move(options),
                          m_state == State::Binding ? 0 : kCallTimeout_ms, this);
    connect(m_request, &PortalRequest::answered, this, &GlobalShortcutsPortal::onAnswer);
    connect(m_request, &PortalRequest::refused, this, &GlobalShortcutsPortal::fail);
    connect(m_request, &PortalRequest::timedOut, this, &GlobalShortcutsPortal::fail);
}

void GlobalShortcutsPortal::onAnswer(uint response, const QVariantMap &results)
{
    // The portal answers 0 for success; other values mean that the user cancelled or that the
    // request ended some other way.
    if (response != 0) {
        fail();
        return;
    }
    if (m_state == State::CreatingSession) {
        m_session = PortalRequest::sessionHandle(results);
        if (m_session.isEmpty()) {
            fail();
            return;
        }
        // Connected before the keys are bound, so that no early press is missed. The session is
        // created once per object, so the signal is not connected twice.
        m_bus.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                      SLOT(onActivated(QDBusMessage)));
        bindShortcuts();
    } else if (m_state == State::Binding) {
        // Replaces the earlier bindings as a whole. With two shortcuts asked for, an answer naming
        // both finishes here, while one naming none or one leads to the listing.
        m_bindings = bindingsIn(results);
        // A desktop that took the keys with the session answers here with
        // none: its own list says what it holds.
        if (m_bindings.size() < m_shortcuts.size())
            listShortcuts();
        else
            finishBinding();
    } else if (m_state == State::Listing) {
        // Merged into the binding's answer: for an id in both, the listed key wins, and an id only
        // the binding named stays.
        const Bindings listed = bindingsIn(results);
        for (auto it = listed.begin(); it != listed.end(); ++it)
            m_bindings.insert(it.key(), it.value());
        finishBinding();
    }
}

void GlobalShortcutsPortal::onActivated(const QDBusMessage &message)
{
    // The signal carries the session handle first and the shortcut id second. Presses for another
    // session, or with an id not in m_shortcuts, are dropped.
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2 || arguments.at(0).value<QDBusObjectPath>().path() != m_session)
        return;
    const QString id = arguments.at(1).toString();
    for (const Shortcut &shortcut : qAsConst(m_shortcuts))
        if (shortcut.id == id)
            emit activated(id);
}

// Common end of refused, timed-out and unusable answers; what it means depends on how far things
// had come. Only a failure before the first successful binding is reported as unavailable().
void GlobalShortcutsPortal::fail()
{
    // Without a list, what the binding's answer named is what is held.
    if (m_state == State::Listing) {
        finishBinding();
        return;
    }
    // New keys refused: the desktop keeps the shortcuts it had.
    if (m_bound) {
        // Back to Bound without a signal, so that a later bind() can try again over the same
        // session.
        m_state = State::Bound;
        return;
    }
    if (m_state == State::Unavailable)
        return;
    m_state = State::Unavailable;
    emit unavailable();
}
