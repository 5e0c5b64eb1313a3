#include "forms/httpdownload.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>

namespace
{
// A download that delivers nothing for this long is given up.
constexpr int kStallTimeoutMs = 30000;
} // namespace

HttpDownload::HttpDownload(QObject *parent) : QObject(parent) {}

bool HttpDownload::DownloadToFile(const QString &url, const QString &path)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setRawHeader("Accept", "text/html, */*");
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Mozilla/3.0 (compatible; Indy Library)"));
    request.setTransferTimeout(kStallTimeoutMs);

    QNetworkReply *reply = manager.get(request);
    bool begun = false;
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, &begun](qint64 received, qint64 total) {
                if (!begun) {
                    begun = true;
                    emit workBegin(total > 0 ? total : 0);
                }
                emit work(received);
            });
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();

    const QByteArray body = reply->readAll();
    const bool received = reply->error() == QNetworkReply::NoError;
    reply->deleteLater();
    if (!received)
        return false;

    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(body) == body.size() && file.commit();
}
