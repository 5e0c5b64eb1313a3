#include "flow/targetfoldercheck.h"

#include "core/fileroutines.h"
#include "core/installlog.h"
#include "core/resourceroutines.h"
#include "core/unzip.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

QStringList TargetFolderCheck::userFilesInTheWay(const QString &folder) const
{
    InstallLog earlier(folder);
    const bool ours = earlier.load();
    QStringList inTheWay;
    for (const QString &name : m_ownNames) {
        const QFileInfo file(folder + QLatin1Char('/') + name);
        if (!file.exists() && !file.isSymLink())
            continue;
        const bool logged = name == InstallLog::fileName()
                                ? ours
                                : earlier.contains(InstallLog::Kind::File, file.absoluteFilePath());
        if (!logged)
            inTheWay << name;
    }
    return inTheWay;
}

QStringList TargetFolderCheck::otherEntries(const QString &folder) const
{
    InstallLog earlier(folder);
    earlier.load();
    QStringList foreign;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const InstallLog::Kind kind =
            entry.isDir() ? InstallLog::Kind::Folder : InstallLog::Kind::File;
        if (!m_ownNames.contains(entry.fileName()) &&
            !earlier.contains(kind, entry.absoluteFilePath()))
            foreign << entry.fileName();
    }
    return foreign;
}

QString TargetFolderCheck::freeFolderBeside(const QString &folder)
{
    for (int n = 2;; ++n) {
        const QString candidate = folder + QStringLiteral(" (%1)").arg(n);
        const QFileInfo info(candidate);
        if (!info.exists() && !info.isSymLink())
            return candidate;
        if (info.isDir() && QDir(candidate).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                    QDir::NoDotAndDotDot))
            return candidate;
    }
}

QStringList TargetFolderCheck::carriedEntryNames()
{
    QTemporaryDir temp(GetTempDir() + QStringLiteral("Quorrel-XXXXXX"));
    const QString zipPath = temp.filePath(QStringLiteral("payload.zip"));
    if (!temp.isValid() || !ResourceExists(QStringLiteral("zipfile"), QStringLiteral("file")) ||
        !ExtractResourceToFile(QStringLiteral("zipfile"), QStringLiteral("file"), zipPath))
        return {};
    return ArchiveEntryNames(zipPath);
}

QString TargetFolderCheck::shownNames(const QStringList &names)
{
    return names.mid(0, 3).join(QCoreApplication::translate("TFrmCommInst", "、")) +
           (names.size() > 3 ? QCoreApplication::translate("TFrmCommInst", " 等") : QString());
}
