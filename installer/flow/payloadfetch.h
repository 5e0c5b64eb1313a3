#pragma once

#include <QCoreApplication>
#include <QObject>
#include <functional>
#include <memory>

class HttpDownload;
class WorkFolder;

// The product's archive for an install, in a work folder of its own kept
// until release(): the archive the program carries, or else the one the
// service names, downloaded and checked against the build's digest.
class PayloadFetch : public QObject
{
    Q_DECLARE_TR_FUNCTIONS(TFrmCommInst)
public:
    // failure is empty when the archive lies at zipPath(); unusable tells a
    // download that failed or is not the build's archive (another attempt
    // would fetch the same), else the work folder could not take it.
    using Done = std::function<void(const QString &failure, bool unusable)>;
    // percent of the download, when the server tells its length.
    using Progress = std::function<void(int percent)>;

    explicit PayloadFetch(QObject *parent);
    ~PayloadFetch() override;

    void prepare(const QString &softId, const QString &url, Progress progress, Done done);
    QString zipPath() const { return m_zipPath; }
    // The work folder and the archive in it go.
    void release();
    static bool carried();
    // What the user hears when the product cannot be had from here.
    static QString unavailableText();

private:
    void makeWorkFolder(const QString &softId);
    void takeCarried();
    void downloaded(bool saved);

    HttpDownload *m_download;
    qint64 m_size = 0;
    std::unique_ptr<WorkFolder> m_workFolder;
    QString m_zipPath;
    QString m_url;
    Progress m_progress;
    Done m_done;
};
