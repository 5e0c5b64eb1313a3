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

    // Takes the lock at once; false when another process holds it.
    bool tryLock();
    // After a failed tryLock(): another process holds the lock (rather than
    // the lock file being out of reach).
    bool heldByAnother() const { return m_file.error() == QLockFile::LockFailedError; }

private:
    QLockFile m_file;
};
