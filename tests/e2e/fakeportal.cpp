/*
 * Answers portal calls on a test bus as a virtual object, so messages arrive raw in
 * handleMessage(). A version query tells the caller whether shortcuts are offered. Session and
 * bind calls are then granted through grant(), and press() sends the signal of a key press for the
 * session created last.
 */
#include "e2e/fakeportal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace
{

const QString kService = "org.freedesktop.portal.Desktop";
const QString kPath = "/org/freedesktop/portal/desktop";
const QString kInterface = "org.freedesktop.portal.GlobalShortcuts";

QString senderPart(const QDBusMessage &message)
{
    // Turns a unique bus name into a path element: ":1.42" becomes "1_42".
    return message.service().mid(1).replace('.', '_');
}

} // namespace

FakePortal::FakePortal(const QString &busAddress, bool offersShortcuts)
    : m_bus(QDBusConnection::connectToBus(busAddress, "fakeportal")), m_offers(offersShortcuts)
{
    // The object is registered before the name, so whoever sees the name appear finds the object
    // answering.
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
        // Without the offer, the query gets an error instead of a version. Either way a reply has
        // been sent, so the message counts as handled.
        if (m_offers && arguments.value(0).toString() == kInterface &&
            arguments.value(1).toString() == "version")
            m_bus.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
        else
            m_bus.send(message.createErrorReply(QDBusError::UnknownInterface, "no such interface"));
        return true;
    }
    if (!m_offers || message.interface() != kInterface)
        return false;
    if (message.member() == "CreateSession") {
        const QVariantMap options = qdbus_cast<QVariantMap>(arguments.value(0));
        // The path is made of the caller's name and its token: ":1.42" with token "abc" ends in
        // "/session/1_42/abc". It is kept because press() must name the session.
        m_session = kPath + "/session/" + senderPart(message) + "/" +
                    options.value("session_handle_token").toString();
        grant(message, options,
              {{"session_handle", QVariant::fromValue(QDBusObjectPath(m_session))}});
        return true;
    }
    if (message.member() == "BindShortcuts") {
        // Each bind replaces the previous set.
        m_triggers.clear();
        // An array of structures, each an id with a property map, has to be unpacked by hand. A
        // shortcut without a preferred trigger is recorded with an empty one.
        const QDBusArgument shortcuts = arguments.value(1).value<QDBusArgument>();
        shortcuts.beginArray();
        while (!shortcuts.atEnd()) {
            QString id;
            QVariantMap properties;
            shortcuts.beginStructure();
            shortcuts >> id >> properties;
            shortcuts.endStructure();
            m_triggers.insert(id, properties.value("preferred_trigger").toString());
        }
        shortcuts.endArray();
        grant(message, qdbus_cast<QVariantMap>(arguments.value(3)), {});
        return true;
    }
    return false;
}

void FakePortal::grant(const QDBusMessage &call, const QVariantMap &options,
                       const QVariantMap &results)
{
    const QString request =
        kPath + "/request/" + senderPart(call) + "/" + options.value("handle_token").toString();
    // The call's reply carries only the request path. The outcome follows as a signal from that
    // path, where code 0 means success.
    m_bus.send(call.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    QDBusMessage response =
        QDBusMessage::createSignal(request, "org.freedesktop.portal.Request", "Response");
    response << uint(0) << results;
    m_bus.send(response);
}

void FakePortal::press(const QString &id)
{
    QDBusMessage activated = QDBusMessage::createSignal(kPath, kInterface, "Activated");
    // The session, the shortcut's id, a timestamp of 0 and an empty option map, in the order the
    // signal defines.
    activated << QVariant::fromValue(QDBusObjectPath(m_session)) << id << qulonglong(0)
              << QVariantMap();
    m_bus.send(activated);
}
