#pragma once

#include <QTcpSocket>
#include <QTimer>
#include <memory>

// Sends body in slices of sliceBytes, one every intervalMs, then closes: a
// far server, or a trickling one.
inline void SendInSlices(QTcpSocket *socket, const QByteArray &body, int sliceBytes, int intervalMs)
{
    auto *timer = new QTimer(socket);
    auto sent = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, socket, [=] {
        socket->write(body.mid(*sent, sliceBytes));
        *sent += sliceBytes;
        if (*sent >= body.size()) {
            timer->stop();
            socket->disconnectFromHost();
        }
    });
    timer->start(intervalMs);
}
