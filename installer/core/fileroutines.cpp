#include "core/fileroutines.h"
#include "core/installererror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

namespace
{

QString withSeparator(const QString &dir)
{
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

QString dataDir()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dir.isEmpty() || !QDir().mkpath(dir))
        throw InstallerError(QStringLiteral("Error get getSysAppDataDir"));
    return dir;
}

// Lists dir's entries, dot entries and hidden ones included, without "." and
// "..", links not followed; false when dir cannot be read.
bool listEntries(const QString &dir, QFileInfoList &entries)
{
    const QFileInfo info(dir);
    if (!info.isDir() || !info.isReadable())
        return false;
    entries = QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                      QDir::NoDotAndDotDot);
    return true;
}

// A folder to descend into: never through a link, which would delete what
// it points at.
bool isRealFolder(const QFileInfo &entry)
{
    return entry.isDir() && !entry.isSymLink();
}

} // namespace

QString GetExeDir()
{
    return withSeparator(QCoreApplication::applicationDirPath());
}

QString GetExeFileName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

QString GetTempDir()
{
    return withSeparator(QDir::tempPath());
}

QString GetAppDataDir()
{
    return dataDir();
}

QString GetLocalAppDataDir()
{
    return dataDir();
}

bool ForceDeleteFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return false;
    if (info.isDir() && !info.isSymLink())
        return false;
    if (!info.isSymLink())
        QFile::setPermissions(path, info.permissions() | QFile::WriteOwner);
    return QFile::remove(path);
}

bool CopyFileOverwrite(const QString &src, const QString &dst)
{
    if (!QFileInfo(src).isFile())
        return false;
    const QString partial = dst + QStringLiteral(".part");
    QFile::remove(partial);
    // Copy beside the target first, so a failed copy leaves the old file.
    if (!QFile::copy(src, partial))
        return false;
    QFile::remove(dst);
    if (QFile::rename(partial, dst))
        return true;
    QFile::remove(partial);
    return false;
}

bool ClearFolder(const QString &dir)
{
    QFileInfoList entries;
    if (!listEntries(dir, entries))
        return false;
    bool result = true;
    for (const QFileInfo &entry : entries) {
        if (entry.fileName().startsWith(QLatin1Char('.')))
            continue;
        const bool ok =
            isRealFolder(entry) ? RemoveTree(entry.filePath()) : ForceDeleteFile(entry.filePath());
        if (!ok)
            result = false;
    }
    return result;
}

bool RemoveTree(const QString &dir)
{
    if (!QFileInfo(dir).isDir())
        return false;
    const bool result = DeleteTree(dir);
    QDir().rmdir(dir);
    return result;
}

bool DeleteTree(const QString &dir)
{
    QFileInfoList entries;
    if (!listEntries(dir, entries))
        return false;
    for (const QFileInfo &entry : entries) {
        if (isRealFolder(entry)) {
            DeleteTree(entry.filePath());
            QDir().rmdir(entry.filePath());
        } else {
            ForceDeleteFile(entry.filePath());
        }
    }
    if (entries.isEmpty())
        QDir().rmdir(dir);
    return true;
}

bool GetDiskFreeMB(const QString &path, qint64 &mb)
{
    QStorageInfo storage(path);
    if (!storage.isValid() || !storage.isReady())
        return false;
    mb = storage.bytesAvailable() / 1024 / 1024;
    return true;
}
