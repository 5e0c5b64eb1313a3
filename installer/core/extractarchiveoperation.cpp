/*
 * Unpacks an archive through a journal whose two functions write to the log and fill the lists
 * undo() works from. When extraction fails, perform() turns the failure kept in m_report into a
 * message for the user.
 */
#include "core/extractarchiveoperation.h"
#include "core/fileroutines.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

bool ExtractArchiveOperation::perform(InstallLog &log)
{
    const auto kindOf = [](bool folder) {
        return folder ? InstallLog::Kind::Folder : InstallLog::Kind::File;
    };
    const UnzipJournal journal{
        [&](const QString &path, bool folder) {
            // A file that cannot be set aside must not enter m_begun, or undo() would delete it.
            // The path is listed before log.begin(), so it is undone even when that call fails.
            if (!folder && !keepAside(log, InstallLog::Kind::File, path))
                return false;
            (folder ? m_begunFolders : m_begun).append(path);
            return log.begin(kindOf(folder), path);
        },
        [&](const QString &path, bool folder) { return log.done(kindOf(folder), path); }};
    if (UnzipToFolder(m_zipPath, m_folder, m_password, m_onProgress, &m_report, &journal))
        return true;
    switch (m_report.failure) {
    case UnzipReport::Archive:
        m_error = QCoreApplication::translate("TFrmCommInst", "安装包解压失败，安装包已损坏!");
        break;
    case UnzipReport::Journal:
        // The error of a file that could not be kept aside is said already.
        if (m_error.isEmpty())
            logFailed(log);
        break;
    default:
        m_error = QCoreApplication::translate("TFrmCommInst", "无法写入“%1”：%2，请选择其他目录")
                      .arg(QDir::toNativeSeparators(m_report.failedPath),
                           WriteProblem(QFileInfo(m_report.failedPath).path(),
                                        QFileInfo(m_zipPath).size(), m_report.reason));
        break;
    }
    return false;
}

void ExtractArchiveOperation::undo()
{
    for (const QString &file : qAsConst(m_begun))
        ForceDeleteFile(file);
    // rmdir takes only empty folders, so the files go first and the folders follow in reverse: a/b
    // before a.
    for (auto folder = m_begunFolders.crbegin(); folder != m_begunFolders.crend(); ++folder)
        QDir().rmdir(*folder);
}
