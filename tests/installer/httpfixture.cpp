/*
 * Gathers each connection's bytes until the blank line that ends a request head, records the head,
 * and answers by path. Progress is kept in the socket's own "head" and "served" properties, so
 * connections can overlap without mixing. Each connection gets one answer at most. Where several
 * reply options are set, stall wins over endless, and endless over trickling.
 */
#include "httpfixture.h"
#include "slicedsend.h"

#include <QTcpSocket>

HttpFixture::HttpFixture()
{
    // No port is given, so the system picks a free one, which url() reads back.
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this]() {
        // One signal may stand for several waiting connections, so all are taken.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString HttpFixture::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
}

void HttpFixture::serve(QTcpSocket *socket)
{
    // Bytes that arrive after the head are left unread.
    if (socket->property("served").toBool())
        return;
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    socket->setProperty("head", head);
    // A head may come in parts, such as "GET /a HT" and then the rest; until the blank line is
    // there, only the property grows.
    const int end = head.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    head.truncate(end);
    socket->setProperty("served", true);
    heads.append(head);
    // "GET /a?x=1 HTTP/1.1" gives the target "/a?x=1", recorded whole; the reply is looked up
    // under "/a".
    const QByteArray target = head.left(head.indexOf("\r\n")).split(' ').value(1);
    targets.append(target);

    const QByteArray path =
        target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
    const Reply reply = m_replies.value(path, Reply{404, "not found", {}, false});
    // The request is already recorded; the socket stays open and silent.
    if (reply.stall)
        return;
    if (reply.endless) {
        socket->write("HTTP/1.1 200 Status\r\nConnection: close\r\n\r\n");
        repeat(socket, reply.body);
        return;
    }
    // A length set in the reply may differ from the body sent, which imitates a broken transfer.
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n" +
                        "Content-Length: " +
                        QByteArray::number(reply.length >= 0 ? reply.length : reply.body.size()) +
                        "\r\n" + "Connection: close\r\n";
    if (!reply.location.isEmpty())
        answer += "Location: " + reply.location + "\r\n";
    if (reply.trickleMs > 0) {
        socket->write(answer + "\r\n");
        SendInSlices(socket, reply.body, 1, reply.trickleMs);
        return;
    }
    socket->write(answer + "\r\n" + reply.body);
    // Closes only after the pending bytes are written.
    socket->disconnectFromHost();
}

void HttpFixture::repeat(QTcpSocket *socket, const QByteArray &body)
{
    // More whenever the last piece is out, so memory holds one piece only.
    connect(socket, &QTcpSocket::bytesWritten, socket, [socket, body] {
        // Waits for an empty buffer, as bytesWritten may report just a part of the piece.
        if (socket->bytesToWrite() == 0)
            socket->write(body);
    });
    socket->write(body);
}
