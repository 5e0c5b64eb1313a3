#pragma once

#include <QDBusConnection>
#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

class PortalRequest;
class QDBusMessage;
class QDBusPendingCallWatcher;

// The desktop's global-shortcuts service (the portal's GlobalShortcuts
// interface), for Wayland sessions where key grabs of X programs see only
// keys typed into their own windows. Everything is asynchronous: the answer
// comes as bound() or unavailable(), presses as activated(). Desktops differ
// in where they take the keys (some only when the session is made, some only
// when bound), so both get them, and only what an answer names is bound.
class GlobalShortcutsPortal : public QObject
{
    Q_OBJECT
public:
    struct Shortcut {
        QString id;
        QString description;
        QKeySequence preferredKey;
    };

    explicit GlobalShortcutsPortal(QObject *parent = nullptr);

    // Asks for the shortcuts; once a session is open, again with new keys.
    // The desktop has the last word on the keys.
    void bind(const QList<Shortcut> &shortcuts);

    // Shortcut id → the key as the desktop describes it ("F6"), for each
    // shortcut the desktop holds for this session.
    using Bindings = QMap<QString, QString>;

signals:
    // What the desktop holds now; empty when it took none of them.
    void bound(const GlobalShortcutsPortal::Bindings &bindings);
    // The desktop offers no such service, or it refused or never answered.
    void unavailable();
    void activated(const QString &id);

private slots:
    // Connected by name: QDBusConnection::connect knows no other way.
    void onActivated(const QDBusMessage &message);

private:
    enum class State { Idle, Checking, CreatingSession, Binding, Listing, Bound, Unavailable };

    void onVersion(QDBusPendingCallWatcher *watcher);
    void createSession();
    void bindShortcuts();
    void listShortcuts();
    void finishBinding();
    QVariant shortcutList() const;
    // Sends a portal call that answers through a Request object.
    void callWithRequest(const QString &method, QList<QVariant> arguments, QVariantMap options);
    void onAnswer(uint response, const QVariantMap &results);
    void fail();

    QDBusConnection m_bus;
    State m_state = State::Idle;
    QList<Shortcut> m_shortcuts;
    QString m_session;
    bool m_bound = false;
    Bindings m_bindings;
    QPointer<PortalRequest> m_request;
};
