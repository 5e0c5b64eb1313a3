#include "core/fileroutines.h"
#include "core/installererror.h"
#include "launcher/bundleformat.h"

#include <folderspace.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <sys/statvfs.h>
#include <unistd.h>

namespace
{

QString withSeparator(const QString &dir)
{
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

QString standardDir(QStandardPaths::StandardLocation location)
{
    // Only named, not made (a run that installs nothing leaves no folder),
    // but it must be one that can be made: no file stands in its way.
    const QString dir = QStandardPaths::writableLocation(location);
    QString existing = dir;
    while (!existing.isEmpty() && !QFileInfo::exists(existing) &&
           QFileInfo(existing).path() != existing)
        existing = QFileInfo(existing).path();
    if (dir.isEmpty() || QDir::isRelativePath(dir) || !QFileInfo(existing).isDir())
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
    // System is needed to list broken links, which would otherwise stay behind and keep the folder
    // from being removed.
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

QString GetExePath()
{
    const QString launched = qEnvironmentVariable(QUORREL_PROGRAM_FILE_VARIABLE);
    return launched.isEmpty() ? QCoreApplication::applicationFilePath() : launched;
}

QString GetExeDir()
{
    return withSeparator(QFileInfo(GetExePath()).path());
}

QString GetExeFileName()
{
    return QFileInfo(GetExePath()).fileName();
}

QString GetTempDir()
{
    // A TMPDIR that does not exist has no canonical path, which Qt gives as
    // "": the folder named stays the one in use (and fails as missing)
    // rather than the root folder.
    QString dir = QDir::tempPath();
    if (dir.isEmpty())
        dir = QDir::cleanPath(QDir().absoluteFilePath(qEnvironmentVariable("TMPDIR")));
    return withSeparator(dir);
}

QString GetAppDataDir()
{
    // The roaming folder holds settings; on the data folder it would be the
    // default install folder's parent, and the uninstaller empties a folder
    // named from it.
    return standardDir(QStandardPaths::GenericConfigLocation);
}

QString GetLocalAppDataDir()
{
    return standardDir(QStandardPaths::GenericDataLocation);
}

bool ForceDeleteFile(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links and is false for a broken one, which can still be deleted.
    if (!info.exists() && !info.isSymLink())
        return false;
    if (info.isDir() && !info.isSymLink())
        return false;
    // Changing permissions through a link would alter the file it points at, and removing a link
    // does not need it.
    if (!info.isSymLink())
        QFile::setPermissions(path, info.permissions() | QFile::WriteOwner);
    return QFile::remove(path);
}

bool CopyFileOverwrite(const QString &src, const QString &dst)
{
    QFile in(src);
    if (!QFileInfo(src).isFile() || !in.open(QIODevice::ReadOnly))
        return false;
    // Copied beside the target first, so a failed copy leaves the old file,
    // under a name no file has yet, so a file that happens to be called like
    // the copy is never replaced. A full disk can cut the copy short without
    // a word: the size tells.
    QTemporaryFile partial(dst + QStringLiteral(".XXXXXX.part"));
    if (!partial.open())
        return false;
    while (!in.atEnd()) {
        const QByteArray block = in.read(1 << 20);
        if (block.isEmpty() || partial.write(block) != block.size())
            return false;
    }
    if (!partial.flush() || partial.size() != in.size() ||
        !partial.setPermissions(in.permissions()))
        return false;
    QFile::remove(dst);
    if (!partial.rename(dst))
        return false;
    partial.setAutoRemove(false);
    return true;
}

bool ClearFolder(const QString &dir)
{
    QFileInfoList entries;
    if (!listEntries(dir, entries))
        return false;
    // One stubborn entry does not end the loop: the rest is still deleted and the failure is
    // remembered for the result.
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
            // rmdir removes only empty folders, so the contents go first. A subfolder that was
            // empty from the start has already removed itself in the nested call, and the rmdir
            // here then does nothing.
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
    const qint64 available = FolderSpace::availableBytes(path);
    if (available < 0)
        return false;
    mb = available / 1024 / 1024;
    return true;
}

QString WriteProblem(const QString &folder, qint64 neededBytes, const QString &fallback)
{
    // The folder itself may not exist yet, so the checks are made on the nearest existing
    // ancestor, where its first missing part would be created. The checks run from the place to
    // the disk to the user's rights, and the first that applies gives the text.
    QString path = QDir::cleanPath(QDir().absoluteFilePath(folder));
    while (!QFileInfo::exists(path) && QFileInfo(path).path() != path)
        path = QFileInfo(path).path();
    if (!QFileInfo(path).isDir())
        return QCoreApplication::translate("FileRoutines", "“%1”是一个文件，不是文件夹")
            .arg(QDir::toNativeSeparators(path));
    const QByteArray name = QFile::encodeName(path);
    struct statvfs disk;
    if (statvfs(name.constData(), &disk) == 0) {
        if (disk.f_flag & ST_RDONLY)
            return QCoreApplication::translate("FileRoutines", "该磁盘是只读的");
        // A file system that keeps no fixed count of file entries reports f_files as 0; its
        // f_favail then says nothing about being full.
        if (disk.f_files > 0 && disk.f_favail == 0)
            return QCoreApplication::translate("FileRoutines", "磁盘已满（无法再建文件）");
        // Blocks are multiplied as 64-bit numbers to avoid overflow on large disks. At least one
        // byte is required, so a disk with nothing left counts as full even when neededBytes is 0.
        if (static_cast<qint64>(disk.f_bavail) * static_cast<qint64>(disk.f_frsize) <
            qMax<qint64>(neededBytes, 1))
            return QCoreApplication::translate("FileRoutines", "磁盘空间不足");
    }
    // Creating an entry in a folder takes both write and search permission on it.
    if (access(name.constData(), W_OK | X_OK) != 0)
        return QCoreApplication::translate("FileRoutines", "没有写入权限");
    return fallback;
}

QString ResolvedPath(const QString &path)
{
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rest;
    // Moves missing names from the end of existing to the front of rest. If /l links to /d and
    // /l/x/y is asked for with x missing, existing ends as /l and rest as x/y, which gives /d/x/y.
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/")) {
        const QFileInfo info(existing);
        rest = rest.isEmpty() ? info.fileName() : info.fileName() + QLatin1Char('/') + rest;
        existing = info.path();
    }
    const QString resolved = QFileInfo(existing).canonicalFilePath();
    const QString base = resolved.isEmpty() ? existing : resolved;
    if (rest.isEmpty())
        return base;
    return base.endsWith(QLatin1Char('/')) ? base + rest : base + QLatin1Char('/') + rest;
}

bool IsSameOrInside(const QString &child, const QString &folder)
{
    const QString place = ResolvedPath(child);
    const QString root = ResolvedPath(folder);
    // The separator is added before comparing so that /opt/app2 does not count as inside /opt/app;
    // a root of "/" already ends with one.
    return place == root ||
           place.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}
