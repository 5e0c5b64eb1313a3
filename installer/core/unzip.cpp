#include "core/unzip.h"
#include "core/fileroutines.h"
#include "platform/completesave.h"
#include "platform/ziparchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace
{

// The entry's path below destDir, or "" when the entry would land anywhere
// else (an absolute path, a drive letter, ".." climbing out).
QString safeTarget(const QDir &dest, const QString &entryName)
{
    // Backslashes become "/" first, so the checks below see a single kind of separator. "a\b"
    // gives a/b below dest, while "C:\a" is refused for its second character.
    QString name = entryName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) ||
        (name.size() > 1 && name.at(1) == QLatin1Char(':')))
        return QString();
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A ".." part is refused even where the path would stay inside, as in "a/../b". A name such as
    // "a..b" passes, because whole parts are compared.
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
    // Qt keeps one hex digit for each of owner, current user, group and other, so the owner's bits
    // go in twice: 0755 becomes 0x7755. Mode bits above these nine are dropped.
    return QFileDevice::Permissions((owner << 12) | (owner << 8) | (group << 4) | other);
}

} // namespace

bool UnzipToFolder(const QString &zipPath, const QString &destDir, const QString &password,
                   const std::function<void(int)> &onProgress, UnzipReport *report,
                   const UnzipJournal *journal)
{
    UnzipReport local;
    UnzipReport &result = report ? *report : local;
    result = UnzipReport();
    const auto archiveFailure = [&result]() {
        result.failure = UnzipReport::Archive;
        return false;
    };
    const auto writeFailure = [&result](const QString &path, const QString &reason) {
        result.failure = UnzipReport::Write;
        result.failedPath = path;
        result.reason = reason;
        return false;
    };
    // The system's own words are English: the reason is said in the user's.
    const auto reasonOf = [](const QFileDevice &file) {
        return file.error() == QFileDevice::ResourceError
                   ? QCoreApplication::translate("FileRoutines", "磁盘空间不足")
                   : QCoreApplication::translate("FileRoutines", "写入失败");
    };
    const auto noted = [&result, journal](bool before, const QString &path, bool folder) {
        if (!journal)
            return true;
        const auto &note = before ? journal->begin : journal->done;
        if (note(path, folder))
            return true;
        result.failure = UnzipReport::Journal;
        result.failedPath = path;
        return false;
    };
    ZipArchive archive;
    QString error;
    if (!archive.open(zipPath, &error)) {
        return archiveFailure();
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
            return archiveFailure();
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
        const QString folder = entry.isFolder ? target : QFileInfo(target).absolutePath();
        QStringList missing;
        for (QString up = folder; !QFileInfo::exists(up) && QFileInfo(up).path() != up;
             up = QFileInfo(up).path())
            missing.prepend(up);
        for (const QString &made : qAsConst(missing)) {
            if (!noted(true, made, true))
                return false;
            if (!QDir().mkdir(made) && !QFileInfo(made).isDir())
                return writeFailure(folder, QString());
            result.madeFolders.append(made);
            if (!noted(false, made, true))
                return false;
        }
        if (!QFileInfo(folder).isDir())
            return writeFailure(folder, QString());
        if (entry.isFolder)
            continue;
        if (!noted(true, target, false))
            return false;
        // A link left at the target would redirect the write.
        if (QFileInfo(target).isSymLink())
            QFile::remove(target);
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly))
            return writeFailure(target, reasonOf(file));
        bool written = true;
        const bool read = archive.read(i, [&](const char *data, qint64 size) {
            written = file.write(data, size) == size;
            if (!written)
                return false;
            done += static_cast<quint64>(size);
            progress();
            return true;
        });
        if (!written)
            return writeFailure(target, reasonOf(file));
        if (!read) {
            return archiveFailure();
        }
        if (!CompleteSave(file))
            return writeFailure(target, reasonOf(file));
        result.written.append(target);
        if (entry.unixMode != 0)
            QFile::setPermissions(target, permissionsOf(entry.unixMode));
        if (!noted(false, target, false))
            return false;
    }
    done = total;
    progress();
    return true;
}

QStringList ArchiveEntryNames(const QString &zipPath)
{
    ZipArchive archive;
    QString error;
    QStringList names;
    if (!archive.open(zipPath, &error))
        return names;
    for (const ZipArchive::Entry &entry : archive.entries())
        names << entry.name;
    return names;
}
