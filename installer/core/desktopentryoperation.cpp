/*
 * Writes a shortcut unless a foreign one holds its path, and takes it back on undo. perform() has
 * keepAside() deal with the old entry before performOnPath() writes the new one; undo() goes by
 * what the entry on disk starts now.
 */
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
    // exists() follows links, so isSymLink() is what catches a dangling one. Returning true counts
    // the skipped step as done.
    if ((existing.exists() || existing.isSymLink()) &&
        !log.contains(InstallLog::Kind::Shortcut, m_path) && !isProductEntry(m_path))
        return true;
    if (!keepAside(log, InstallLog::Kind::Shortcut, m_path))
        return false;
    return performOnPath(
        log, InstallLog::Kind::Shortcut, m_path,
        [this]() {
            return QFileInfo::exists(m_entry.target) &&
                   DesktopEntry::write(m_path, m_entry.name, m_entry.target, m_entry.icon,
                                       m_entry.categories);
        },
        QT_TRANSLATE_NOOP("TFrmCommInst", "无法写入快捷方式“%1”：%2"), 4096,
        QT_TRANSLATE_NOOP("TFrmCommInst", "写入失败"));
}

void DesktopEntryOperation::undo()
{
    const QString folder = DesktopEntry::startFolder(m_path);
    // Both sides are resolved, so a linked spelling of the install folder still matches.
    if (m_path.endsWith(QLatin1String(".desktop")) && !folder.isEmpty() &&
        ResolvedPath(folder) == ResolvedPath(m_installDir))
        ForceDeleteFile(m_path);
}
