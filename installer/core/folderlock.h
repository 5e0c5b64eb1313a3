#pragma once

#include <QLockFile>
#include <QString>

// One install or uninstall at a time per install folder, across processes:
// a lock file in the user's runtime folder named after the folder's
// resolved path. Released when the object goes; a lock left by a process
// that died is taken over.
class FolderLock
{
public:
    explicit FolderLock(const QString &folder);

    // Takes the lock, waiting up to timeoutMs with the window kept alive;
    // false when another process still holds it.
    bool lock(int timeoutMs);

private:
    QLockFile m_file;
};
