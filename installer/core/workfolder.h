#pragma once

#include <QLockFile>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// The install's own folder in the temporary folder, for the payload archive:
// nobody else's file can be read or replaced there, and it goes with
// everything in it. A lock file inside marks it as in use while its run
// lives, so a later run removes the folders of runs that were killed.
class WorkFolder
{
public:
    WorkFolder();

    bool isValid() const { return m_dir.isValid(); }
    QString errorString() const { return m_dir.errorString(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Removes the work folders of this user whose run has ended without
    // removing them.
    static void removeStale();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QLockFile> m_owner;
};
