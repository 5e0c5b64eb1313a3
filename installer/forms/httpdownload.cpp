#include "forms/httpdownload.h"
#include "platform/completesave.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace
{
// A download that delivers nothing for this long is given up.
constexpr int kStallTimeoutMs = 30000;
// One that delivers less than kMinimumBytes in any such span is given up too
// (a trickle is no better than a stall), and every download ends by the
// deadline.
constexpr qint64 kMinimumBytes = 16 * 1024;
constexpr int kDeadlineMs = 10 * 60 * 1000;
// No archive this installer fetches comes near this size.
constexpr qint64 kMaximumBytes = 256 * 1024 * 1024;
// Bytes held in memory between the network and the file.
constexpr qint64 kReadBufferBytes = 1024 * 1024;
} // namespace

HttpDownload::HttpDownload(QObject *parent) : QObject(parent) {}

bool HttpDownload::DownloadToFile(const QString &url, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;

    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setRawHeader("Accept", "text/html, */*");
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Mozilla/3.0 (compatible; Indy Library)"));
    request.setTransferTimeout(kStallTimeoutMs);

    QNetworkReply *reply = manager.get(request);
    reply->setReadBufferSize(kReadBufferBytes);
    bool ok = true;
    const auto giveUp = [&ok, reply]() {
        ok = false;
        reply->abort();
    };
    bool begun = false;
    qint64 received = 0;
    connect(reply, &QNetworkReply::readyRead, this, [&]() {
        const QByteArray piece = reply->readAll();
        received += piece.size();
        if (received > kMaximumBytes || file.write(piece) != piece.size())
            giveUp();
    });
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, &begun, &giveUp](qint64 bytes, qint64 total) {
                if (total > kMaximumBytes) {
                    giveUp();
                    return;
                }
                if (!begun) {
                    begun = true;
                    emit workBegin(total > 0 ? total : 0);
                }
                emit work(bytes);
            });
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, reply, giveUp);
    deadline.start(kDeadlineMs);
    qint64 receivedBefore = 0;
    QTimer rate;
    connect(&rate, &QTimer::timeout, reply, [&]() {
        if (received - receivedBefore < kMinimumBytes)
            giveUp();
        receivedBefore = received;
    });
    rate.start(kStallTimeoutMs);

    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (reply->isRunning())
        loop.exec();
    deadline.stop();
    rate.stop();

    if (ok && reply->error() == QNetworkReply::NoError) {
        const QByteArray rest = reply->readAll();
        ok = file.write(rest) == rest.size();
    } else {
        ok = false;
    }
    reply->deleteLater();
    if (!ok) {
        file.cancelWriting();
        return false;
    }
    return CompleteSave(file);
}
