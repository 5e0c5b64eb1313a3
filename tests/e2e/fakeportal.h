#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QMap>
#include <QSize>

// The desktop portal's GlobalShortcuts interface as desktops that offer it
// answer (every request granted at once), or a portal without it. It
// records the shortcuts bound and presses them on the test's word. On the
// test's word it also shares a screen: a PipeWire node of the test's, on a
// PipeWire server of the test's, granted at once with a kept grant.
class FakePortal : public QDBusVirtualObject
{
    Q_OBJECT
public:
    // Where a desktop takes the keys from, and what its answers say.
    enum class Desktop {
        NoShortcuts,      // no such interface
        BindsWhenBound,   // BindShortcuts binds and names what it bound
        BindsWithSession, // only CreateSession's list; BindShortcuts names none
        BindsNothing,     // says yes, holds nothing
    };
    Q_ENUM(Desktop)

    FakePortal(const QString &busAddress, Desktop desktop);
    ~FakePortal() override;

    // False when it could not take the portal's name on the bus.
    bool isServing() const { return m_serving; }
    // Shortcut id → preferred trigger, as last bound.
    QMap<QString, QString> boundTriggers() const { return m_triggers; }
    void press(const QString &id);
    // Offers ScreenCast: the node (of this size, no position given) on the
    // PipeWire server listening at socketPath.
    void shareScreen(uint node, const QSize &size, const QString &socketPath);
    static QString grantToken() { return QStringLiteral("kept-grant"); }

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    // Replies with a Request path and answers through it at once.
    void grant(const QDBusMessage &call, const QVariantMap &options, const QVariantMap &results);
    // The a(sa{sv}) list of the bound shortcuts, as answers carry it.
    static QVariant boundList(const QMap<QString, QString> &triggers);
    bool handleScreenCast(const QDBusMessage &message);

    QDBusConnection m_bus;
    Desktop m_desktop;
    bool m_serving = false;
    QString m_session;
    QMap<QString, QString> m_triggers;
    uint m_node = 0;
    QSize m_size;
    QString m_pipeWireSocket;
};
