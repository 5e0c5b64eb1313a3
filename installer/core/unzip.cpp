#include "core/unzip.h"
#include "platform/ziparchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace
{

// The entry's path below destDir, or "" when the entry would land anywhere
// else (an absolute path, a drive letter, ".." climbing out).
QString safeTarget(const QDir &dest, const QString &entryName)
{
    QString name = entryName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) ||
        (name.size() > 1 && name.at(1) == QLatin1Char(':')))
        return QString();
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.contains(QStringLiteral("..")))
        return QString();
    return dest.absoluteFilePath(parts.join(QLatin1Char('/')));
}

// Qt's permission flags for Unix mode bits (owner, group, other).
QFileDevice::Permissions permissionsOf(quint32 mode)
{
    const quint32 owner = (mode >> 6) & 07;
    const quint32 group = (mode >> 3) & 07;
    const quint32 other = mode & 07;
    return QFileDevice::Permissions((owner << 12) | (owner << 8) | (group << 4) | other);
}

} // namespace

bool UnzipToFolder(const QString &zipPath, const QString &destDir, const QString &password,
                   const std::function<void(int)> &onProgress)
{
    ZipArchive archive;
    QString error;
    if (!archive.open(zipPath, &error)) {
        qWarning("Cannot open %s: %s", qPrintable(zipPath), qPrintable(error));
        return false;
    }
    archive.setPassword(password);
    const QDir dest(destDir);
    const QVector<ZipArchive::Entry> &entries = archive.entries();

    // Every name is checked before anything is written: a bad archive leaves
    // the folder as it was.
    QStringList targets;
    quint64 total = 0;
    for (const ZipArchive::Entry &entry : entries) {
        const QString target = safeTarget(dest, entry.name);
        if (target.isEmpty()) {
            qWarning("Refusing archive entry outside the destination: %s", qPrintable(entry.name));
            return false;
        }
        targets.append(target);
        total += entry.size;
    }

    quint64 done = 0;
    int shown = -1;
    const auto progress = [&]() {
        const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
        if (percent != shown && onProgress)
            onProgress(percent);
        shown = percent;
    };
    progress();
    for (int i = 0; i < entries.size(); ++i) {
        const ZipArchive::Entry &entry = entries.at(i);
        const QString &target = targets.at(i);
        if (entry.isFolder) {
            if (!QDir().mkpath(target))
                return false;
            continue;
        }
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            return false;
        // A link left at the target would redirect the write.
        if (QFileInfo(target).isSymLink())
            QFile::remove(target);
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        const bool read = archive.read(i, [&](const char *data, qint64 size) {
            if (file.write(data, size) != size)
                return false;
            done += static_cast<quint64>(size);
            progress();
            return true;
        });
        if (!read) {
            qWarning("Cannot extract %s from %s", qPrintable(entry.name), qPrintable(zipPath));
            return false;
        }
        if (!file.commit())
            return false;
        if (entry.unixMode != 0)
            QFile::setPermissions(target, permissionsOf(entry.unixMode));
    }
    done = total;
    progress();
    return true;
}
