#include "core/desktopentryoperation.h"
#include "core/fileroutines.h"
#include "platform/desktopentry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace
{

// The entry starts a program of an install folder of this product.
bool isProductEntry(const QString &path)
{
    const QString folder = DesktopEntry::startFolder(path);
    if (folder.isEmpty())
        return false;
    InstallLog log(folder);
    return log.load();
}

} // namespace

bool DesktopEntryOperation::perform(InstallLog &log)
{
    const QFileInfo existing(m_path);
    if ((existing.exists() || existing.isSymLink()) &&
        !log.contains(InstallLog::Kind::Shortcut, m_path) && !isProductEntry(m_path))
        return true;
    if (!log.begin(InstallLog::Kind::Shortcut, m_path))
        return logFailed(log);
    if (!QFileInfo::exists(m_entry.target) ||
        !DesktopEntry::write(m_path, m_entry.name, m_entry.target, m_entry.icon,
                             m_entry.categories)) {
        m_error = QCoreApplication::translate("TFrmCommInst", "无法写入快捷方式“%1”：%2")
                      .arg(QDir::toNativeSeparators(m_path),
                           WriteProblem(QFileInfo(m_path).path(), 4096,
                                        QCoreApplication::translate("TFrmCommInst", "写入失败")));
        return false;
    }
    return log.done(InstallLog::Kind::Shortcut, m_path) || logFailed(log);
}

void DesktopEntryOperation::undo()
{
    const QString folder = DesktopEntry::startFolder(m_path);
    if (m_path.endsWith(QLatin1String(".desktop")) && !folder.isEmpty() &&
        ResolvedPath(folder) == ResolvedPath(m_installDir))
        ForceDeleteFile(m_path);
}
