/*
 * Plays the desktop portal on a test's bus by answering raw D-Bus calls on one object path.
 * handleMessage offers each call to handleScreenCast first and then deals with the shortcuts
 * itself; session, binding and sharing requests are answered through grant(), which replies and
 * sends the Response signal straight after. The Desktop value decides which call fills m_triggers
 * and what the answers admit to. Screen sharing stays off until shareScreen() gives a node other
 * than 0, and press() speaks for the session made by the last shortcuts CreateSession.
 */
#include "e2e/fakeportal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QFile>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// One entry of an answer's a(sa{sv}) shortcut list.
struct ListedShortcut {
    QString id;
    QVariantMap properties;
};
// Lets the type travel in a QVariant, which both the answers and qdbus_cast rely on.
Q_DECLARE_METATYPE(ListedShortcut)

QDBusArgument &operator<<(QDBusArgument &argument, const ListedShortcut &shortcut)
{
    // The order of the writes gives the D-Bus signature, here (sa{sv}); swapping the fields would
    // change the type on the wire.
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

// One entry of Start's a(ua{sv}) stream list, and the (ii) of its size.
struct SharedStream {
    uint node;
    QVariantMap properties;
};
// Two ints of its own type, because the stream's size must go out as the structure (ii).
struct IntPair {
    int first, second;
};
Q_DECLARE_METATYPE(SharedStream)
Q_DECLARE_METATYPE(IntPair)

QDBusArgument &operator<<(QDBusArgument &argument, const SharedStream &stream)
{
    argument.beginStructure();
    argument << stream.node << stream.properties;
    argument.endStructure();
    return argument;
}

// Streams are only sent here, but qDBusRegisterMetaType needs both operators to exist.
const QDBusArgument &operator>>(const QDBusArgument &argument, SharedStream &stream)
{
    argument.beginStructure();
    argument >> stream.node >> stream.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const IntPair &pair)
{
    argument.beginStructure();
    argument << pair.first << pair.second;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, IntPair &pair)
{
    argument.beginStructure();
    argument >> pair.first >> pair.second;
    argument.endStructure();
    return argument;
}

// Used by triggersIn to read the client's list; the fields must come out in the order they were
// written.
const QDBusArgument &operator>>(const QDBusArgument &argument, ListedShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

namespace
{

const QString kService = "org.freedesktop.portal.Desktop";
const QString kPath = "/org/freedesktop/portal/desktop";
const QString kInterface = "org.freedesktop.portal.GlobalShortcuts";

QString senderPart(const QDBusMessage &message)
{
    // Turns the caller's unique bus name into a path element: ":1.42" becomes "1_42". Clients work
    // out their request path by the same rule, so it must match exactly.
    return message.service().mid(1).replace('.', '_');
}

// id → preferred trigger of an a(sa{sv}) shortcut list.
QMap<QString, QString> triggersIn(const QVariant &list)
{
    QMap<QString, QString> triggers;
    // A shortcut without a preferred trigger is kept with an empty string. If an id comes twice,
    // the last one wins; a missing list gives an empty map.
    for (const ListedShortcut &shortcut : qdbus_cast<QList<ListedShortcut>>(list))
        triggers.insert(shortcut.id, shortcut.properties.value("preferred_trigger").toString());
    return triggers;
}

} // namespace

// A named connection of its own, so it goes to the given address and not to the process's session
// bus.
FakePortal::FakePortal(const QString &busAddress, Desktop desktop)
    : m_bus(QDBusConnection::connectToBus(busAddress, "fakeportal")), m_desktop(desktop)
{
    // Registered before the object is served, so the first call can already be decoded and
    // answered. Each element type comes before its list.
    qDBusRegisterMetaType<ListedShortcut>();
    qDBusRegisterMetaType<QList<ListedShortcut>>();
    qDBusRegisterMetaType<SharedStream>();
    qDBusRegisterMetaType<QList<SharedStream>>();
    qDBusRegisterMetaType<IntPair>();
    // The object goes up before the name, so a client that sees the name finds something behind
    // it. If the object fails, the name is not requested and isServing() stays false.
    m_serving = m_bus.registerVirtualObject(kPath, this) && m_bus.registerService(kService);
}

FakePortal::~FakePortal()
{
    m_bus.unregisterService(kService);
    m_bus.unregisterObject(kPath);
    // Frees the connection's name. Otherwise the next FakePortal in this process would get this
    // connection back, whatever address it asked for.
    QDBusConnection::disconnectFromBus("fakeportal");
}

QString FakePortal::introspect(const QString &) const
{
    return {};
}

bool FakePortal::handleMessage(const QDBusMessage &message, const QDBusConnection &)
{
    const QList<QVariant> arguments = message.arguments();
    // Must come first: the property branch below answers a Get for any interface other than
    // GlobalShortcuts with an error, and would refuse ScreenCast's properties too.
    if (handleScreenCast(message))
        return true;
    if (message.interface() == "org.freedesktop.DBus.Properties" && message.member() == "Get") {
        // With NoShortcuts even the version is refused, which tells a client that the interface is
        // absent.
        if (m_desktop != Desktop::NoShortcuts && arguments.value(0).toString() == kInterface &&
            arguments.value(1).toString() == "version")
            m_bus.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
        else
            m_bus.send(message.createErrorReply(QDBusError::UnknownInterface, "no such interface"));
        return true;
    }
    // Returning false makes Qt send the caller a D-Bus error.
    if (m_desktop == Desktop::NoShortcuts || message.interface() != kInterface)
        return false;
    if (message.member() == "CreateSession") {
        const QVariantMap options = qdbus_cast<QVariantMap>(arguments.value(0));
        // Caller ":1.42" with token "abc" gets ".../session/1_42/abc". It is kept because press()
        // has to name the session.
        m_session = kPath + "/session/" + senderPart(message) + "/" +
                    options.value("session_handle_token").toString();
        if (m_desktop == Desktop::BindsWithSession)
            m_triggers = triggersIn(options.value("shortcuts"));
        grant(message, options,
              {{"session_handle", QVariant::fromValue(QDBusObjectPath(m_session))}});
        return true;
    }
    if (message.member() == "BindShortcuts") {
        if (m_desktop == Desktop::BindsWhenBound)
            m_triggers = triggersIn(arguments.value(1));
        // BindsWithSession answers with an empty list here although m_triggers may hold keys, so a
        // client must ask ListShortcuts to learn of them.
        grant(message, qdbus_cast<QVariantMap>(arguments.value(3)),
              {{"shortcuts",
                boundList(m_desktop == Desktop::BindsWhenBound ? m_triggers
                                                               : QMap<QString, QString>())}});
        return true;
    }
    // Reports what is really held for each kind of desktop; with BindsNothing that is an empty
    // list.
    if (message.member() == "ListShortcuts") {
        grant(message, qdbus_cast<QVariantMap>(arguments.value(1)),
              {{"shortcuts", boundList(m_triggers)}});
        return true;
    }
    return false;
}

QVariant FakePortal::boundList(const QMap<QString, QString> &triggers)
{
    QList<ListedShortcut> list;
    // The trigger description repeats the preferred trigger unchanged, so a test can expect the
    // key it asked for.
    for (auto it = triggers.begin(); it != triggers.end(); ++it)
        list.append({it.key(), {{"description", it.key()}, {"trigger_description", it.value()}}});
    return QVariant::fromValue(list);
}

void FakePortal::shareScreen(uint node, const QSize &size, const QString &socketPath)
{
    m_node = node;
    m_size = size;
    m_pipeWireSocket = socketPath;
}

bool FakePortal::handleScreenCast(const QDBusMessage &message)
{
    const QString screenCast = "org.freedesktop.portal.ScreenCast";
    const QList<QVariant> arguments = message.arguments();
    // Node 0 stands for no shared screen; ScreenCast calls then fall through to handleMessage.
    if (m_node == 0)
        return false;
    if (message.interface() == "org.freedesktop.DBus.Properties" && message.member() == "Get" &&
        arguments.value(0).toString() == screenCast) {
        const QString name = arguments.value(1).toString();
        // Any property but the version gets 1 | 2 = 3. These values must agree with the GetAll
        // answer below, since a client may read them either way.
        m_bus.send(message.createReply(
            QVariant::fromValue(QDBusVariant(name == "version" ? uint(4) : uint(1 | 2)))));
        return true;
    }
    if (message.interface() == "org.freedesktop.DBus.Properties" && message.member() == "GetAll" &&
        arguments.value(0).toString() == screenCast) {
        const QVariantMap properties{{"version", uint(4)},
                                     {"AvailableCursorModes", uint(1 | 2)},
                                     {"AvailableSourceTypes", uint(1 | 2)}};
        m_bus.send(message.createReply(QVariant::fromValue(properties)));
        return true;
    }
    if (message.interface() != screenCast)
        return false;
    if (message.member() == "CreateSession") {
        const QVariantMap options = qdbus_cast<QVariantMap>(arguments.value(0));
        // This session's path is not stored: m_session belongs to the shortcuts, and press() would
        // otherwise signal the wrong session.
        grant(message, options,
              {{"session_handle", QVariant::fromValue(QDBusObjectPath(
                                      kPath + "/session/" + senderPart(message) + "/" +
                                      options.value("session_handle_token").toString()))}});
    } else if (message.member() == "SelectSources") {
        // The client's choice of sources is not looked at; Start gives the test's node regardless.
        grant(message, qdbus_cast<QVariantMap>(arguments.value(1)), {});
    } else if (message.member() == "Start") {
        const QList<SharedStream> streams{
            {m_node,
             {{"size", QVariant::fromValue(IntPair{m_size.width(), m_size.height()})},
              {"source_type", uint(1)}}}};
        grant(message, qdbus_cast<QVariantMap>(arguments.value(2)),
              {{"streams", QVariant::fromValue(streams)}, {"restore_token", grantToken()}});
    } else if (message.member() == "OpenPipeWireRemote") {
        // Unlike the other calls, this one is answered in the reply itself, with a connected
        // socket and no Response signal.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address starts zeroed and the copy stops one byte short, so the path stays
        // terminated.
        std::strncpy(address.sun_path, QFile::encodeName(m_pipeWireSocket).constData(),
                     sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(fd);
            // The call counts as handled even on failure, since returning false would bring a
            // second error reply.
            m_bus.send(message.createErrorReply(QDBusError::Failed, "no PipeWire server"));
            return true;
        }
        // QDBusUnixFileDescriptor holds a duplicate, so the local descriptor is closed afterwards.
        m_bus.send(message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(fd))));
        ::close(fd);
    } else {
        return false;
    }
    return true;
}

void FakePortal::grant(const QDBusMessage &call, const QVariantMap &options,
                       const QVariantMap &results)
{
    const QString request =
        kPath + "/request/" + senderPart(call) + "/" + options.value("handle_token").toString();
    // The reply leaves before the signal, so the caller hears of the request path before the
    // answer arrives on it.
    m_bus.send(call.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    QDBusMessage response =
        QDBusMessage::createSignal(request, "org.freedesktop.portal.Request", "Response");
    // Code 0 means the request was granted.
    response << uint(0) << results;
    m_bus.send(response);
}

void FakePortal::press(const QString &id)
{
    // The id is not checked against m_triggers, so a test can also press a shortcut that was never
    // bound.
    QDBusMessage activated = QDBusMessage::createSignal(kPath, kInterface, "Activated");
    activated << QVariant::fromValue(QDBusObjectPath(m_session)) << id << qulonglong(0)
              << QVariantMap();
    m_bus.send(activated);
}
