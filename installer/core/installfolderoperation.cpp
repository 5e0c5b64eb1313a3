#include "core/installfolderoperation.h"
#include "core/folderlock.h"
#include "core/makefolderoperation.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace
{

// The staging name of folder: beside it, hidden, named after it.
QString stagingFor(const QString &folder)
{
    const QFileInfo info(folder);
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".installing");
}

bool isRealFolder(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

// Empties a staging folder of what an install puts there (folders and a log
// of ours that names folders only) and removes it; anything else stays,
// and with it the folders that hold it.
void clearStaging(const QString &folder)
{
    if (!isRealFolder(folder))
        return;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &entry : entries)
        clearStaging(entry.filePath());
    InstallLog log(folder);
    if (log.load() &&
        std::all_of(log.items().cbegin(), log.items().cend(), [](const InstallLog::Item &item) {
            return item.kind == InstallLog::Kind::Folder;
        }))
        log.remove();
    QDir().rmdir(folder);
}

// What runs killed while staging a folder on the way to path left, while no
// run stages there now.
void removeStaleStaging(const QString &path)
{
    for (QString folder = QDir::cleanPath(path); QFileInfo(folder).path() != folder;
         folder = QFileInfo(folder).path()) {
        const QString staging = stagingFor(folder);
        if (!isRealFolder(staging))
            continue;
        FolderLock lock(staging);
        if (lock.tryLock())
            clearStaging(staging);
    }
}

} // namespace

QString InstallFolderOperation::stagingPath(const QString &path)
{
    const QStringList missing = MakeFolderOperation::missingFolders(path);
    return missing.isEmpty() ? QString() : stagingFor(missing.first());
}

bool InstallFolderOperation::perform(InstallLog &log)
{
    removeStaleStaging(m_path);
    // Another program may make one of the folders meanwhile: the rest is
    // staged again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (MakeFolderOperation::missingFolders(m_path).isEmpty())
            return QFileInfo(m_path).isDir();
        if (makeStaged(log))
            return true;
        if (errno != EEXIST && errno != ENOTEMPTY)
            return false;
    }
    return false;
}

bool InstallFolderOperation::makeStaged(InstallLog &log)
{
    const QStringList missing = MakeFolderOperation::missingFolders(m_path);
    const QString outermost = missing.first();
    const QString staging = stagingFor(outermost);
    FolderLock lock(staging);
    if (!lock.tryLock()) {
        errno = EBUSY;
        return false;
    }
    // The staged install folder's log names the folders where they will be.
    const QString stagedDir = staging + m_path.mid(outermost.size());
    InstallLog staged(stagedDir);
    bool made = true;
    for (const QString &folder : missing)
        made = made && QDir().mkdir(staging + folder.mid(outermost.size()));
    for (const QString &folder : missing)
        made = made && staged.done(InstallLog::Kind::Folder, folder == m_path ? stagedDir : folder);
    if (made && ::renameat2(AT_FDCWD, QFile::encodeName(staging).constData(), AT_FDCWD,
                            QFile::encodeName(outermost).constData(), RENAME_NOREPLACE) == 0)
        return log.load();
    const int error = errno;
    clearStaging(staging);
    errno = error;
    return false;
}

void InstallFolderOperation::undo()
{
    removeStaleStaging(m_path);
}
