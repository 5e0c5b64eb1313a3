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
    return performOnPath(
        log, InstallLog::Kind::Folder, m_path,
        [this]() { return QDir().mkdir(m_path) || QFileInfo(m_path).isDir(); },
        QT_TRANSLATE_NOOP("TFrmCommInst", "无法创建文件夹“%1”：%2"), 0,
        QT_TRANSLATE_NOOP("TFrmCommInst", "没有写入权限"));
}

void MakeFolderOperation::undo()
{
    QDir().rmdir(m_path);
}
