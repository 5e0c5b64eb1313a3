#pragma once

#include <QObject>

// The forms' HTTP client for whole files: redirects followed, cookies kept,
// the body streamed into the file as it arrives (at most 256 MiB). Runs its
// own event loop, so the window stays painted while it waits.
class HttpDownload : public QObject
{
    Q_OBJECT
public:
    explicit HttpDownload(QObject *parent = nullptr);

    // Fetches url (encoded where it needs it) and saves the body to path,
    // replacing it. False on any failure: no answer, an error status, a
    // stall or trickle (under 16 KiB in 30 s), more than 10 minutes, a body
    // over the size limit, or a file that cannot be written (an old file
    // then stays).
    bool DownloadToFile(const QString &url, const QString &path);

signals:
    // The expected byte count, once per download; 0 when the server sends no
    // length.
    void workBegin(qint64 workCountMax);
    // Bytes received so far.
    void work(qint64 workCount);
};
