/*
 * Multiplies statvfs's block count for unprivileged users by the fragment size, the unit f_bavail
 * counts in.
 */
#include "folderspace.h"

#include <QFile>
#include <sys/statvfs.h>

qint64 FolderSpace::availableBytes(const QString &folder)
{
    struct statvfs info {
    };
    if (folder.isEmpty() || statvfs(QFile::encodeName(folder).constData(), &info) != 0)
        return -1;
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}
