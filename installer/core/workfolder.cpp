#include "core/workfolder.h"
#include "core/fileroutines.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace
{

const QString kPrefix = QStringLiteral("Quorrel-");
const QString kOwner = QStringLiteral("owner.lock");
// A run's lock is stale as soon as its process is gone; by age only after
// a day, longer than any install.
constexpr int kStaleMs = 24 * 60 * 60 * 1000;

} // namespace

WorkFolder::WorkFolder() : m_dir(GetTempDir() + kPrefix + QStringLiteral("XXXXXX"))
{
    if (!m_dir.isValid())
        return;
    m_owner = std::make_unique<QLockFile>(m_dir.filePath(kOwner));
    m_owner->setStaleLockTime(kStaleMs);
    m_owner->tryLock(0);
}

void WorkFolder::removeStale()
{
    const QFileInfoList folders =
        QDir(GetTempDir())
            .entryInfoList({kPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoSymLinks);
    for (const QFileInfo &folder : folders) {
        const QString owner = folder.absoluteFilePath() + QLatin1Char('/') + kOwner;
        // Only folders this user's runs made and marked.
        if (folder.ownerId() != ::geteuid() || !QFileInfo::exists(owner))
            continue;
        QLockFile lock(owner);
        lock.setStaleLockTime(kStaleMs);
        // Taken only when the run that held it is gone.
        if (!lock.tryLock(0))
            continue;
        lock.unlock();
        QDir(folder.absoluteFilePath()).removeRecursively();
    }
}
