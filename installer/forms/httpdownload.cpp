/*
 * Fetches one URL into a file, streaming the body to a QSaveFile. DownloadToFile starts the
 * request and two timers; onReadyRead and onProgress handle the data. Limits that are broken lead
 * to giveUp, which aborts the reply. Both success and abort end in onFinished, which settles the
 * file, clears the state and emits finished.
 */
#include "forms/httpdownload.h"
#include "platform/completesave.h"

#include <QNetworkReply>
#include <QSaveFile>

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

HttpDownload::HttpDownload(QObject *parent) : QObject(parent)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &HttpDownload::giveUp);
    connect(&m_rate, &QTimer::timeout, this, &HttpDownload::onRateCheck);
}

HttpDownload::~HttpDownload()
{
    // The reply belongs to m_manager and is destroyed after m_file, so its signals must not reach
    // the slots by then.
    if (m_reply)
        m_reply->disconnect(this);
}

void HttpDownload::DownloadToFile(const QString &url, const QString &path)
{
    m_file = std::make_unique<QSaveFile>(path);
    if (!m_file->open(QIODevice::WriteOnly)) {
        m_file.reset();
        // Queued, so that finished arrives after this method has returned, as it does for a
        // started download.
        QMetaObject::invokeMethod(
            this, [this]() { emit finished(false); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setRawHeader("Accept", "text/html, */*");
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Mozilla/3.0 (compatible; Indy Library)"));
    request.setTransferTimeout(kStallTimeoutMs);

    m_ok = true;
    m_begun = false;
    m_received = 0;
    m_receivedBefore = 0;
    m_reply = m_manager.get(request);
    // Without a limit Qt would buffer whatever the network delivers faster than it is read.
    m_reply->setReadBufferSize(kReadBufferBytes);
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpDownload::onReadyRead);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &HttpDownload::onProgress);
    connect(m_reply, &QNetworkReply::finished, this, &HttpDownload::onFinished);
    m_deadline.start(kDeadlineMs);
    m_rate.start(kStallTimeoutMs);
}

void HttpDownload::onReadyRead()
{
    const QByteArray piece = m_reply->readAll();
    m_received += piece.size();
    // abort() emits finished() itself, so onFinished may have cleared m_reply and m_file by the
    // time giveUp returns. Neither may be touched after the call.
    if (m_received > kMaximumBytes || m_file->write(piece) != piece.size())
        giveUp();
}

void HttpDownload::onProgress(qint64 bytes, qint64 total)
{
    if (total > kMaximumBytes) {
        giveUp();
        return;
    }
    if (!m_begun) {
        m_begun = true;
        // Qt reports an unknown length as -1, which passes the size check above and is announced
        // as 0.
        emit workBegin(total > 0 ? total : 0);
    }
    emit work(bytes);
}

void HttpDownload::onRateCheck()
{
    // Compares with the count at the previous tick: 10,000 new bytes in a span fall short of
    // 16,384 and end the download.
    if (m_received - m_receivedBefore < kMinimumBytes)
        giveUp();
    m_receivedBefore = m_received;
}

void HttpDownload::giveUp()
{
    // Set before the abort, because onFinished reads it during that call.
    m_ok = false;
    if (m_reply)
        m_reply->abort();
}

void HttpDownload::onFinished()
{
    m_deadline.stop();
    m_rate.stop();
    bool ok = m_ok && m_reply->error() == QNetworkReply::NoError;
    if (ok) {
        // Data may still be in the reply's buffer when it finishes, and must be written before the
        // file is completed.
        const QByteArray rest = m_reply->readAll();
        ok = m_file->write(rest) == rest.size();
    }
    // Deleted later because this slot runs inside the reply's own signal.
    m_reply->deleteLater();
    m_reply = nullptr;
    if (ok)
        ok = CompleteSave(*m_file);
    else
        m_file->cancelWriting();
    m_file.reset();
    // Emitted last, with reply and file already cleared, so a handler can start the next download.
    emit finished(ok);
}
