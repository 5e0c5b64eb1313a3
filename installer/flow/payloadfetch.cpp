#include "flow/payloadfetch.h"

#include "core/background.h"
#include "core/fileroutines.h"
#include "core/resourceroutines.h"
#include "core/workfolder.h"
#include "forms/httpdownload.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>

namespace
{

// The archive is the one the build names: its SHA-256 equals the resource
// "zipdigest" that a build without payload carries.
bool isTrustedDownload(const QString &zipPath)
{
    QString expected;
    if (!LoadResourceText(QStringLiteral("zipdigest"), QStringLiteral("file"), true, expected))
        return false;
    expected = expected.trimmed().toLower();
    QFile file(zipPath);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return !expected.isEmpty() && file.open(QIODevice::ReadOnly) && hash.addData(&file) &&
           QString::fromLatin1(hash.result().toHex()) == expected;
}

} // namespace

PayloadFetch::PayloadFetch(QObject *parent) : QObject(parent), m_download(new HttpDownload(this))
{
    connect(m_download, &HttpDownload::workBegin, this, [this](qint64 size) { m_size = size; });
    // Without a length from the server the bar stays where the download began.
    connect(m_download, &HttpDownload::work, this, [this](qint64 bytes) {
        if (m_size > 0)
            m_progress(static_cast<int>(bytes * 100 / m_size));
    });
    connect(m_download, &HttpDownload::finished, this, &PayloadFetch::downloaded);
}

PayloadFetch::~PayloadFetch() = default;

QString PayloadFetch::unavailableText()
{
    return tr("安装失败，请联系官网客服获取免安装包！");
}

bool PayloadFetch::carried()
{
    return ResourceExists(QStringLiteral("zipfile"), QStringLiteral("file"));
}

void PayloadFetch::prepare(const QString &softId, const QString &url, Progress progress, Done done)
{
    m_url = url;
    m_progress = std::move(progress);
    m_done = std::move(done);
    makeWorkFolder(softId);
}

void PayloadFetch::release()
{
    m_workFolder.reset();
}

void PayloadFetch::makeWorkFolder(const QString &softId)
{
    RunInBackground(
        this,
        []() {
            // What killed runs left behind goes first.
            WorkFolder::removeStale();
            return std::make_unique<WorkFolder>();
        },
        [this, softId](std::unique_ptr<WorkFolder> folder) {
            m_workFolder = std::move(folder);
            if (!m_workFolder->isValid()) {
                const QString folder = QDir::cleanPath(GetTempDir());
                const QString problem = QFileInfo(folder).isDir()
                                            ? WriteProblem(folder, 0, tr("写入失败"))
                                            : tr("该文件夹不存在");
                m_done(tr("无法在临时文件夹“%1”中准备安装包：%2")
                           .arg(QDir::toNativeSeparators(folder), problem),
                       false);
                return;
            }
            m_zipPath = m_workFolder->filePath(softId + QStringLiteral(".zip"));
            if (carried())
                takeCarried();
            else
                m_download->DownloadToFile(m_url, m_zipPath);
        });
}

void PayloadFetch::takeCarried()
{
    RunInBackground(
        this,
        [zipPath = m_zipPath]() {
            return ExtractResourceToFile(QStringLiteral("zipfile"), QStringLiteral("file"),
                                         zipPath);
        },
        [this](bool written) {
            if (written) {
                m_done(QString(), false);
                return;
            }
            // The archive is fine: the temporary folder could not take it.
            const QString folder = QFileInfo(m_zipPath).path();
            m_done(tr("无法在临时文件夹“%1”中准备安装包：%2")
                       .arg(QDir::toNativeSeparators(folder),
                            WriteProblem(folder, QFileInfo(QStringLiteral(":/file/zipfile")).size(),
                                         tr("写入失败"))),
                   false);
        });
}

void PayloadFetch::downloaded(bool saved)
{
    if (!saved) {
        m_done(unavailableText(), true);
        return;
    }
    // Code fetched over plain HTTP runs once installed: an archive the build
    // does not name is treated as a failed download.
    RunInBackground(
        this,
        [zipPath = m_zipPath]() {
            if (isTrustedDownload(zipPath))
                return true;
            QFile::remove(zipPath);
            return false;
        },
        [this](bool trusted) { m_done(trusted ? QString() : unavailableText(), !trusted); });
}
