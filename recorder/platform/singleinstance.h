#pragma once

#include "engine/hotkeyaction.h"

#include <QLockFile>
#include <QObject>
#include <memory>

class QLocalServer;
class QLocalSocket;

// One running recorder per user. A lock file decides who runs (a stale lock
// of a dead process is taken over); the winner listens on a local socket so
// that a later start can ask it to come forward, or to do what one of its
// hotkeys does.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString &name, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the one instance. Otherwise the running
    // instance has been asked to come forward (when it could be reached).
    bool tryToRun();

    // Hands the action to the running instance. False when none runs or it
    // did not confirm; this process never becomes the instance here.
    bool askRunningInstance(HotkeyAction action) const;

signals:
    void raiseRequested();
    void actionRequested(HotkeyAction action);

private:
    void listen();
    void readRequest(QLocalSocket *socket);
    bool deliver(const QByteArray &request) const;

    QString m_lockPath;
    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
