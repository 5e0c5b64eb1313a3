#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QMap>

// The desktop portal's GlobalShortcuts interface as a desktop that offers it
// answers (every request granted at once), or a portal without it. It
// records the shortcuts bound and presses them on the test's word.
class FakePortal : public QDBusVirtualObject
{
    Q_OBJECT
public:
    FakePortal(const QString &busAddress, bool offersShortcuts);
    ~FakePortal() override;

    // False when it could not take the portal's name on the bus.
    bool isServing() const { return m_serving; }
    // Shortcut id → preferred trigger, as last bound.
    QMap<QString, QString> boundTriggers() const { return m_triggers; }
    void press(const QString &id);

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    // Replies with a Request path and answers through it at once.
    void grant(const QDBusMessage &call, const QVariantMap &options, const QVariantMap &results);

    QDBusConnection m_bus;
    bool m_offers;
    bool m_serving = false;
    QString m_session;
    QMap<QString, QString> m_triggers;
};
