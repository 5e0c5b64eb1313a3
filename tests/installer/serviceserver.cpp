/*
 * Answers the installer's HTTP requests on a local port, giving one reply per connection and then
 * closing. Bytes of a request gather in a property of its own socket until the blank line after
 * the headers has come; then the reply starts, at once or after the set delay. The path picks
 * status and body first, and the fault setting then decides how they go out. All of it runs from
 * the event loop, so a test that blocks its thread gets no answers.
 */
#include "serviceserver.h"
#include "slicedsend.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

ServiceServer::ServiceServer()
{
    connect(&m_server, &QTcpServer::newConnection, this, &ServiceServer::onNewConnection);
    m_server.listen(QHostAddress::LocalHost);
}

QString ServiceServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

void ServiceServer::onNewConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied until it gives
    // null.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            QByteArray request = socket->property("request").toByteArray() + socket->readAll();
            socket->setProperty("request", request);
            if (!request.contains("\r\n\r\n"))
                return;
            // The socket is the timer's context: if the client leaves during the delay, the socket
            // is deleted and the pending answer is dropped with it.
            if (m_answerDelayMs > 0)
                QTimer::singleShot(m_answerDelayMs, socket,
                                   [this, socket, request] { answer(socket, request); });
            else
                answer(socket, request);
        });
    }
}

namespace
{

QByteArray head(const QByteArray &status, qint64 length)
{
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(length) +
           "\r\nConnection: close\r\n\r\n";
}

} // namespace

void ServiceServer::answer(QTcpSocket *socket, const QByteArray &request)
{
    const QByteArray target = request.split(' ').value(1);
    m_requests << QString::fromUtf8(target);
    const QString path = QUrl(QString::fromUtf8(target)).path();

    QByteArray status = "200 OK";
    QByteArray body;
    if (path == QLatin1String("/api/config/soft_down")) {
        // With bodies A and B the first request takes A; the second and all later ones get B,
        // which stays in the list.
        if (!m_sequence.isEmpty())
            m_downloadInfo = m_sequence.size() > 1 ? m_sequence.takeFirst() : m_sequence.first();
        body = m_downloadInfo;
        if (body.isEmpty())
            status = "404 Not Found";
        if (body == "<500>") {
            status = "500 Internal Server Error";
            body = "busy";
        }
    } else if (path.startsWith(QLatin1String("/api/report/"))) {
        body = "{}";
    } else if (m_files.contains(path)) {
        body = m_files.value(path);
        if (m_slow) {
            socket->write(head("200 OK", body.size()));
            // A 1 MiB file goes out as 16 slices, so over at least 160 ms; the slices' timer
            // closes the connection at the end.
            SendInSlices(socket, body, 64 * 1024, 10);
            return;
        }
    } else {
        status = "404 Not Found";
    }
    switch (m_fault) {
    case Fault::None:
        break;
    case Fault::Stall:
        return;
    case Fault::Trickle:
        // A trickle needs something to send, so an empty body becomes 64 spaces, about two
        // minutes' worth.
        if (body.isEmpty())
            body = QByteArray(64, ' ');
        socket->write(head("200 OK", body.size()));
        SendInSlices(socket, body, 1, 2000);
        return;
    case Fault::Fail:
        status = "500 Internal Server Error";
        body = "busy";
        break;
    case Fault::Lie:
        // For a 4000-byte body this promises 5000 bytes and sends 2000 before closing.
        socket->write(head("200 OK", body.size() + 1000) + body.left(body.size() / 2));
        socket->disconnectFromHost();
        return;
    }
    socket->write(head(status, body.size()) + body);
    socket->disconnectFromHost();
}
