#include "core/uninstallentryoperation.h"
#include "core/fileroutines.h"
#include "core/registryroutines.h"
#include "platform/registrystore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

bool UninstallEntryOperation::namesFolder(const QString &softId, const QString &installDir)
{
    const QString uninstaller =
        RegistryStore(QStringLiteral("HKEY_LOCAL_MACHINE"))
            .value(UninstallKeyPath(softId), QStringLiteral("UninstallString"));
    if (uninstaller.isEmpty())
        return false;
    // Through a linked folder the entry and the caller may spell the folder
    // differently.
    return ResolvedPath(QFileInfo(QDir::fromNativeSeparators(uninstaller)).path()) ==
           ResolvedPath(installDir);
}

bool UninstallEntryOperation::perform(InstallLog &log)
{
    const QString key = UninstallKeyPath(m_entry.softId);
    if (!keepAside(log, InstallLog::Kind::UninstallKey, key))
        return false;
    if (!log.begin(InstallLog::Kind::UninstallKey, key))
        return logFailed(log);
    if (!WriteUninstallEntry(m_entry.softId, m_entry.displayName, m_entry.exePath,
                             m_entry.publisher, m_entry.version, m_entry.installDir)) {
        const QString store = RegistryStore(QStringLiteral("HKEY_LOCAL_MACHINE")).filePath();
        m_error = QCoreApplication::translate("TFrmCommInst", "无法写入%1“%2”：%3")
                      .arg(QCoreApplication::translate("TFrmCommInst", "卸载信息"),
                           QDir::toNativeSeparators(store),
                           WriteProblem(QFileInfo(store).path(), 4096,
                                        QCoreApplication::translate("TFrmCommInst", "写入失败")));
        return false;
    }
    return log.done(InstallLog::Kind::UninstallKey, key) || logFailed(log);
}

void UninstallEntryOperation::undo()
{
    if (namesFolder(m_entry.softId, m_entry.installDir))
        DeleteUninstallEntry(m_entry.softId);
}
