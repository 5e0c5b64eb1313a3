#pragma once

#include <QLockFile>
#include <QObject>
#include <memory>

class QLocalServer;

// One running recorder per user. A lock file decides who runs (a stale lock
// of a dead process is taken over); the winner listens on a local socket so
// that a later start can ask it to come forward.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString &name, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the one instance. Otherwise the running
    // instance has been asked to come forward (when it could be reached).
    bool tryToRun();

signals:
    void raiseRequested();

private:
    bool askRunningInstanceToRaise() const;

    QString m_lockPath;
    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
