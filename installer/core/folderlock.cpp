#include "core/folderlock.h"
#include "core/fileroutines.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

namespace
{

QString lockPath(const QString &folder)
{
    QString place = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (place.isEmpty())
        place = QDir::tempPath();
    const QByteArray key =
        QCryptographicHash::hash(ResolvedPath(folder).toUtf8(), QCryptographicHash::Sha1).toHex();
    return place + QStringLiteral("/Quorrel-") + QString::fromLatin1(key) + QStringLiteral(".lock");
}

} // namespace

FolderLock::FolderLock(const QString &folder) : m_file(lockPath(folder))
{
    // Held for as long as an install takes (a slow download included); a
    // lock whose process is gone is stale at once.
    m_file.setStaleLockTime(60 * 60 * 1000);
}

bool FolderLock::tryLock()
{
    return m_file.tryLock(0);
}
