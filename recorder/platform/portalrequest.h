#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QTimer>
#include <QVariantMap>
#include <functional>

class QDBusMessage;

// One call of the desktop portal that answers through a Request object: the
// call returns the Request's path at once and the result follows as its
// Response signal. The path is known beforehand (our bus name and a token of
// ours), so the signal is subscribed before the call: a fast desktop could
// answer before the call's own reply arrives. Deleting the request forgets
// its answer.
class PortalRequest : public QObject
{
    Q_OBJECT
public:
    // interface.method(arguments..., options with the handle token) on the
    // portal; answerTimeout_ms bounds the wait for the answer (0: none, when
    // a person may be at the desktop's dialog).
    PortalRequest(QDBusConnection bus, const QString &interface, const QString &method,
                  QVariantList arguments, QVariantMap options, int answerTimeout_ms,
                  QObject *parent);
    ~PortalRequest() override;

    // A token for the portal's objects of this process (sessions, requests):
    // unique, since a closed session's object may linger a moment.
    static QString token(const char *kind);
    // The properties of a portal interface, read beside the event loop:
    // handler gets them (empty when they cannot be read) unless context has
    // gone meanwhile.
    static void readProperties(const QString &interface, QObject *context,
                               std::function<void(const QVariantMap &)> handler);
    // The session a CreateSession answer names: a string in older portals,
    // an object path in newer ones.
    static QString sessionHandle(const QVariantMap &results);

signals:
    // response 0: granted; 1: the user cancelled; 2: ended otherwise.
    void answered(uint response, const QVariantMap &results);
    void refused(const QString &reason);
    void timedOut();

private slots:
    // Connected by name: QDBusConnection::connect knows no other way.
    void onResponse(const QDBusMessage &message);

private:
    QDBusConnection m_bus;
    QString m_path;
    QTimer m_timeout;
};
