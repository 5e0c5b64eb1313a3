#pragma once

#include <QString>

// The room left on the file system that holds a folder, asked of the folder
// itself: a chroot, a container or an odd mount leaves the mount table
// without an entry for it, and that is no reason to call the disk full.
class FolderSpace
{
public:
    // Bytes an ordinary user may still write there; -1 when nothing answers.
    static qint64 availableBytes(const QString &folder);
};
