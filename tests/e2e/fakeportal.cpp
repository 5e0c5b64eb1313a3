#include "e2e/fakeportal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

// One entry of an answer's a(sa{sv}) shortcut list.
struct ListedShortcut {
    QString id;
    QVariantMap properties;
};
Q_DECLARE_METATYPE(ListedShortcut)

QDBusArgument &operator<<(QDBusArgument &argument, const ListedShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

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
    return message.service().mid(1).replace('.', '_');
}

// id → preferred trigger of an a(sa{sv}) shortcut list.
QMap<QString, QString> triggersIn(const QVariant &list)
{
    QMap<QString, QString> triggers;
    for (const ListedShortcut &shortcut : qdbus_cast<QList<ListedShortcut>>(list))
        triggers.insert(shortcut.id, shortcut.properties.value("preferred_trigger").toString());
    return triggers;
}

} // namespace

FakePortal::FakePortal(const QString &busAddress, Desktop desktop)
    : m_bus(QDBusConnection::connectToBus(busAddress, "fakeportal")), m_desktop(desktop)
{
    qDBusRegisterMetaType<ListedShortcut>();
    qDBusRegisterMetaType<QList<ListedShortcut>>();
    m_serving = m_bus.registerVirtualObject(kPath, this) && m_bus.registerService(kService);
}

FakePortal::~FakePortal()
{
    m_bus.unregisterService(kService);
    m_bus.unregisterObject(kPath);
    QDBusConnection::disconnectFromBus("fakeportal");
}

QString FakePortal::introspect(const QString &) const
{
    return {};
}

bool FakePortal::handleMessage(const QDBusMessage &message, const QDBusConnection &)
{
    const QList<QVariant> arguments = message.arguments();
    if (message.interface() == "org.freedesktop.DBus.Properties" && message.member() == "Get") {
        if (m_desktop != Desktop::NoShortcuts && arguments.value(0).toString() == kInterface &&
            arguments.value(1).toString() == "version")
            m_bus.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
        else
            m_bus.send(message.createErrorReply(QDBusError::UnknownInterface, "no such interface"));
        return true;
    }
    if (m_desktop == Desktop::NoShortcuts || message.interface() != kInterface)
        return false;
    if (message.member() == "CreateSession") {
        const QVariantMap options = qdbus_cast<QVariantMap>(arguments.value(0));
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
        grant(message, qdbus_cast<QVariantMap>(arguments.value(3)),
              {{"shortcuts",
                boundList(m_desktop == Desktop::BindsWhenBound ? m_triggers
                                                               : QMap<QString, QString>())}});
        return true;
    }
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
    for (auto it = triggers.begin(); it != triggers.end(); ++it)
        list.append({it.key(), {{"description", it.key()}, {"trigger_description", it.value()}}});
    return QVariant::fromValue(list);
}

void FakePortal::grant(const QDBusMessage &call, const QVariantMap &options,
                       const QVariantMap &results)
{
    const QString request =
        kPath + "/request/" + senderPart(call) + "/" + options.value("handle_token").toString();
    m_bus.send(call.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    QDBusMessage response =
        QDBusMessage::createSignal(request, "org.freedesktop.portal.Request", "Response");
    response << uint(0) << results;
    m_bus.send(response);
}

void FakePortal::press(const QString &id)
{
    QDBusMessage activated = QDBusMessage::createSignal(kPath, kInterface, "Activated");
    activated << QVariant::fromValue(QDBusObjectPath(m_session)) << id << qulonglong(0)
              << QVariantMap();
    m_bus.send(activated);
}
