#include "core/makefolderoperation.h"
#include "core/fileroutines.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QStringList MakeFolderOperation::missingFolders(const QString &path)
{
    QStringList missing;
    QString folder = QDir::cleanPath(QDir().absoluteFilePath(path));
    while (!QFileInfo::exists(folder) && !QFileInfo(folder).isSymLink() &&
           QFileInfo(folder).path() != folder) {
        missing.prepend(folder);
        folder = QFileInfo(folder).path();
    }
    return missing;
}

bool MakeFolderOperation::perform(InstallLog &log)
{
    if (QFileInfo(m_path).isDir())
        return true;
    if (!log.begin(InstallLog::Kind::Folder, m_path))
        return logFailed(log);
    if (!QDir().mkdir(m_path) && !QFileInfo(m_path).isDir()) {
        m_error =
            QCoreApplication::translate("TFrmCommInst", "无法创建文件夹“%1”：%2")
                .arg(QDir::toNativeSeparators(m_path),
                     WriteProblem(QFileInfo(m_path).path(), 0,
                                  QCoreApplication::translate("TFrmCommInst", "没有写入权限")));
        return false;
    }
    return log.done(InstallLog::Kind::Folder, m_path) || logFailed(log);
}

void MakeFolderOperation::undo()
{
    QDir().rmdir(m_path);
}
