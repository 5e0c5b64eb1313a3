#include "serviceserver.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <memory>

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
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            QByteArray request = socket->property("request").toByteArray() + socket->readAll();
            socket->setProperty("request", request);
            if (request.contains("\r\n\r\n"))
                answer(socket, request);
        });
    }
}

void ServiceServer::answer(QTcpSocket *socket, const QByteArray &request)
{
    const QByteArray target = request.split(' ').value(1);
    m_requests << QString::fromUtf8(target);
    const QString path = QUrl(QString::fromUtf8(target)).path();

    QByteArray status = "200 OK";
    QByteArray body;
    if (path == QLatin1String("/api/config/soft_down")) {
        if (!m_sequence.isEmpty())
            m_downloadInfo = m_sequence.size() > 1 ? m_sequence.takeFirst() : m_sequence.first();
        body = m_downloadInfo;
        if (body.isEmpty())
            status = "404 Not Found";
    } else if (path.startsWith(QLatin1String("/api/report/"))) {
        body = "{}";
    } else if (m_files.contains(path)) {
        body = m_files.value(path);
        if (m_slow) {
            sendSlowly(socket, body);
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
        trickle(socket, body.isEmpty() ? QByteArray(64, ' ') : body);
        return;
    case Fault::Fail:
        status = "500 Internal Server Error";
        body = "busy";
        break;
    case Fault::Lie:
        socket->write(
            "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size() + 1000) +
            "\r\nConnection: close\r\n\r\n" + body.left(body.size() / 2));
        socket->disconnectFromHost();
        return;
    }
    socket->write("HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                  "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}

void ServiceServer::sendSlowly(QTcpSocket *socket, const QByteArray &body)
{
    socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                  "\r\nConnection: close\r\n\r\n");
    auto *timer = new QTimer(socket);
    auto sent = std::make_shared<int>(0);
    connect(timer, &QTimer::timeout, socket, [socket, body, sent, timer] {
        constexpr int kSlice = 64 * 1024;
        socket->write(body.mid(*sent, kSlice));
        *sent += kSlice;
        if (*sent >= body.size()) {
            timer->stop();
            socket->disconnectFromHost();
        }
    });
    timer->start(10);
}

void ServiceServer::trickle(QTcpSocket *socket, const QByteArray &body)
{
    socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                  "\r\nConnection: close\r\n\r\n");
    auto *timer = new QTimer(socket);
    auto sent = std::make_shared<int>(0);
    connect(timer, &QTimer::timeout, socket, [socket, body, sent, timer] {
        socket->write(body.mid(*sent, 1));
        if (++*sent >= body.size()) {
            timer->stop();
            socket->disconnectFromHost();
        }
    });
    timer->start(2000);
}
