#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>

// A small HTTP/1.1 server on 127.0.0.1 that answers GET requests with chosen
// statuses and bodies (or never answers), and records every request head.
class HttpFixture : public QObject
{
    Q_OBJECT
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray location; // sent as a Location header when not empty
        bool stall = false;  // read the request, never answer
        // Send the head, then the body one byte every trickleMs (0: at once).
        int trickleMs = 0;
        // Send a head without length, then body over and over until the
        // client goes away.
        bool endless = false;
        // The Content-Length said (-1: the body's own).
        qint64 length = -1;
    };

    HttpFixture();

    bool isListening() const { return m_server.isListening(); }
    // "http://127.0.0.1:<port>" followed by path.
    QString url(const QString &path = QString()) const;
    // The reply for a path (the request target without its query).
    void setReply(const QByteArray &path, const Reply &reply) { m_replies.insert(path, reply); }
    void close() { m_server.close(); }

    // Request targets ("/api/...?...") and heads in arrival order.
    QList<QByteArray> targets;
    QList<QByteArray> heads;

private:
    void serve(QTcpSocket *socket);
    void repeat(QTcpSocket *socket, const QByteArray &body);

    QTcpServer m_server;
    QHash<QByteArray, Reply> m_replies;
};
