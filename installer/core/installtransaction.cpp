#include "core/installtransaction.h"
#include "core/fileroutines.h"
#include "core/keepasideoperation.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

bool InstallTransaction::perform(Operations &operations)
{
    m_failed = nullptr;
    for (const std::unique_ptr<InstallOperation> &operation : operations) {
        if (operation->perform(m_log))
            continue;
        m_error = operation->errorString();
        m_failed = operation.get();
        return false;
    }
    return true;
}

bool InstallTransaction::commit()
{
    const QVector<InstallLog::Item> items = m_log.items();
    for (const InstallLog::Item &item : items) {
        if (item.kind != InstallLog::Kind::Replaced)
            continue;
        if (const auto kept = KeepAsideOperation::logged(m_scope.installDir, item.value))
            kept->drop();
        m_log.removed(item.kind, item.value);
    }
    return m_log.save();
}

bool InstallTransaction::mayRemoveFolder(const QString &path) const
{
    // A hand-edited or foreign line cannot take the user's folders.
    if (IsSameOrInside(path, m_scope.installDir) || IsSameOrInside(m_scope.installDir, path))
        return true;
    return std::any_of(m_scope.places.cbegin(), m_scope.places.cend(),
                       [&path](const QString &place) { return IsSameOrInside(place, path); });
}

QStringList InstallTransaction::undo(const QVector<InstallLog::Item> &keep,
                                     const QString &laterFile)
{
    QVector<InstallLog::Item> items = m_log.items();
    std::reverse(items.begin(), items.end());
    QStringList folders;
    for (const InstallLog::Item &item : qAsConst(items)) {
        // What a run kept aside always goes back: it is the earlier install's.
        if (keep.contains(item) && item.kind != InstallLog::Kind::Replaced)
            continue;
        const QString path = m_log.pathOf(item);
        if (item.kind == InstallLog::Kind::Folder) {
            if (mayRemoveFolder(path))
                folders << path;
            continue;
        }
        if (item.kind == InstallLog::Kind::File && path == QDir::cleanPath(laterFile))
            continue;
        if (const auto operation = InstallOperation::forItem(m_log, item, m_scope))
            operation->undo();
        // A file that stays (the user cannot write there now) is tried again
        // by the next uninstall.
        const QFileInfo left(path);
        if (item.kind != InstallLog::Kind::File || !(left.exists() || left.isSymLink()))
            m_log.removed(item.kind, item.value);
    }
    std::stable_sort(folders.begin(), folders.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
    const auto removeFolders = [this, &folders]() {
        QStringList left;
        for (const QString &folder : qAsConst(folders)) {
            if (QDir().rmdir(folder) || !QFileInfo(folder).isDir())
                m_log.removed(InstallLog::Kind::Folder, folder);
            else
                left << folder;
        }
        return left;
    };
    QStringList left = removeFolders();
    const bool onlyFoldersLeft = std::all_of(
        m_log.items().cbegin(), m_log.items().cend(), [&](const InstallLog::Item &item) {
            return item.kind == InstallLog::Kind::Folder && !keep.contains(item);
        });
    if (onlyFoldersLeft && laterFile.isEmpty()) {
        // The log was all that kept the install folder.
        m_log.remove();
        folders = left;
        left.clear();
        for (const QString &folder : qAsConst(folders)) {
            if (!QDir().rmdir(folder) && QFileInfo(folder).isDir())
                left << folder;
        }
    }
    return left;
}
