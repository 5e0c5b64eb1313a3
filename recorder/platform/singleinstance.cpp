#include "platform/singleinstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <functional>
#include <unistd.h>

// The channel's protocol: a later start sends one line naming its request,
// the running instance answers "ok" to a request it takes and closes the
// connection. Only the user can reach the socket, but whatever arrives is
// still checked: anything other than the four words is dropped unanswered.

namespace
{

QString runtimeFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(QString::fromLocal8Bit(runtime)).exists())
        return QString::fromLocal8Bit(runtime);
    return QDir::tempPath();
}

const QByteArray kRaiseRequest = "raise\n";
const QByteArray kConfirmation = "ok\n";
// The longest request line, its newline included.
constexpr qint64 kMaxRequestLength = 6;
// A client that connects and says nothing is not kept for ever.
constexpr int kRequestTimeout_ms = 5000;

QByteArray requestOf(HotkeyAction action)
{
    switch (action) {
    case HotkeyAction::Start:
        return "start\n";
    case HotkeyAction::Stop:
        return "stop\n";
    case HotkeyAction::Pause:
        return "pause\n";
    }
    return {};
}

} // namespace

SingleInstance::SingleInstance(const QString &name, QObject *parent) : QObject(parent)
{
    const QString unique = QStringLiteral("%1-%2").arg(name).arg(getuid());
    m_lockPath = runtimeFolder() + QStringLiteral("/") + unique + QStringLiteral(".lock");
    // A full path keeps the socket beside the lock, private to this user.
    m_serverName = runtimeFolder() + QStringLiteral("/") + unique + QStringLiteral(".sock");
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

bool SingleInstance::tryToRun()
{
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    m_lock->setStaleLockTime(0); // only a dead owner makes a lock stale
    if (m_lock->tryLock(0)) {
        listen();
        return true;
    }
    m_lock.reset();
    deliver(kRaiseRequest);
    return false;
}

bool SingleInstance::askRunningInstance(HotkeyAction action) const
{
    // Taking the lock for a moment tells whether anyone runs, without a wait
    // for a server that is not there.
    QLockFile probe(m_lockPath);
    probe.setStaleLockTime(0);
    if (probe.tryLock(0)) {
        probe.unlock();
        return false;
    }
    return deliver(requestOf(action));
}

void SingleInstance::listen()
{
    // Holding the lock makes any socket file left behind ours to replace.
    QLocalServer::removeServer(m_serverName);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this,
                    [this, socket] { readRequest(socket); });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QTimer::singleShot(kRequestTimeout_ms, socket, &QLocalSocket::abort);
        }
    });
    m_server->listen(m_serverName);
}

void SingleInstance::readRequest(QLocalSocket *socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() >= kMaxRequestLength)
            socket->abort();
        return;
    }
    // One request a connection: whatever follows it is not read.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    const QByteArray request = socket->readLine(kMaxRequestLength + 1);
    std::function<void()> take;
    if (request == kRaiseRequest) {
        take = [this] { emit raiseRequested(); };
    } else {
        for (HotkeyAction action : {HotkeyAction::Start, HotkeyAction::Stop, HotkeyAction::Pause})
            if (request == requestOf(action))
                take = [this, action] { emit actionRequested(action); };
    }
    if (!take) {
        socket->abort();
        return;
    }
    socket->write(kConfirmation);
    socket->disconnectFromServer();
    // Queued: an action may open a modal dialog, and the client should have
    // its answer before that.
    QTimer::singleShot(0, this, take);
}

bool SingleInstance::deliver(const QByteArray &request) const
{
    // The winner may hold the lock but not listen yet: give it a moment.
    for (int attempt = 0; attempt < 20; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(500)) {
            socket.write(request);
            socket.waitForBytesWritten(1000);
            while (!socket.canReadLine() && socket.waitForReadyRead(5000)) {
            }
            return socket.readLine() == kConfirmation;
        }
        QThread::msleep(100);
    }
    return false;
}
