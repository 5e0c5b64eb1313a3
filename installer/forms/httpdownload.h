#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QTimer>
#include <memory>

class QNetworkReply;
class QSaveFile;

// The forms' HTTP client for whole files: redirects followed, cookies kept,
// the body streamed into the file as it arrives (at most 256 MiB). It runs
// beside the window's event loop and tells its end with finished().
class HttpDownload : public QObject
{
    Q_OBJECT
public:
    explicit HttpDownload(QObject *parent = nullptr);
    ~HttpDownload() override;

    // Starts fetching url (encoded where it needs it) into path, replacing
    // it; one download at a time. finished(false) on any failure: no answer,
    // an error status, a stall or trickle (under 16 KiB in 30 s), more than
    // 10 minutes, a body over the size limit, or a file that cannot be
    // written (an old file then stays).
    void DownloadToFile(const QString &url, const QString &path);

signals:
    // The expected byte count, once per download; 0 when the server sends no
    // length.
    void workBegin(qint64 workCountMax);
    // Bytes received so far.
    void work(qint64 workCount);
    // The download has ended; saved tells whether path now holds the body.
    void finished(bool saved);

private:
    void onReadyRead();
    void onProgress(qint64 bytes, qint64 total);
    void onRateCheck();
    void onFinished();
    void giveUp();

    QNetworkAccessManager m_manager;
    std::unique_ptr<QSaveFile> m_file;
    QNetworkReply *m_reply = nullptr;
    QTimer m_deadline;
    QTimer m_rate;
    bool m_ok = true;
    bool m_begun = false;
    qint64 m_received = 0;
    qint64 m_receivedBefore = 0;
};
