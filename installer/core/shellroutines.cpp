/*
 * Creates and deletes desktop entries, opens files and addresses with the desktop's handler, and
 * refreshes the desktop's databases. Creating and deleting take their paths from the same two
 * functions, so a shortcut is found again only with the target, name and folder that lead to the
 * same path. The shortcut functions do not call NotifyShellChanged themselves; that is left to the
 * caller.
 */
#include "core/shellroutines.h"
#include "core/fileroutines.h"
#include "platform/desktopentry.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace
{

QString shortcutName(const QString &target, const QString &name)
{
    // Only the last extension is dropped: "/opt/app/tool.v2.exe" without a name gives "tool.v2".
    return name.isEmpty() ? QFileInfo(target).completeBaseName() : name;
}

// A database refresh that hangs must not hold up the installer for long.
void runIfInstalled(const QString &tool, const QStringList &arguments)
{
    // A tool that is not on the search path is skipped silently, as the refresh is optional; its
    // exit code is not looked at either.
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return;
    QProcess process;
    // The tool's error messages appear on the installer's own error output, while its normal
    // output is not shown.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    // A tool still running after 5 seconds is killed. The second wait, of up to 1 second, lets the
    // process end before QProcess is destroyed, and returns at once if it already has. One tool
    // can thus block for about 6 seconds, and NotifyShellChanged for about 12 when both hang.
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(1000);
}

} // namespace

void ShellOpenFile(const QString &path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void OpenInShell(const QString &target)
{
    // fromUserInput completes what is not a full URL: a bare host name becomes an http address,
    // and an absolute path becomes a file URL.
    QDesktopServices::openUrl(QUrl::fromUserInput(target));
}

void NotifyShellChanged()
{
    const QString applications =
        QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    runIfInstalled(QStringLiteral("update-desktop-database"), {QStringLiteral("-q"), applications});
    const QString mime =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/mime";
    // Without a MIME folder in the user's data there is nothing to refresh, so the tool is not
    // run.
    if (QFileInfo(mime).isDir())
        runIfInstalled(QStringLiteral("update-mime-database"), {mime});
}

QString DesktopShortcutPath(const QString &target, const QString &name)
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + QLatin1Char('/') +
           shortcutName(target, name) + QStringLiteral(".desktop");
}

QString StartMenuShortcutPath(const QString &target, const QString &folder, const QString &name)
{
    // An empty folder only leaves two slashes in a row, which the file system reads as one.
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) +
           QLatin1Char('/') + folder + QLatin1Char('/') + shortcutName(target, name) +
           QStringLiteral(".desktop");
}

bool CreateDesktopShortcut(const QString &target, const QString &name, const QString &icon,
                           const QString &categories)
{
    // This check comes first, so no entry is written that points at a missing program.
    if (!QFileInfo::exists(target))
        return false;
    return DesktopEntry::write(DesktopShortcutPath(target, name), shortcutName(target, name),
                               target, icon, categories);
}

bool DeleteDesktopShortcut(const QString &target, const QString &name)
{
    ForceDeleteFile(DesktopShortcutPath(target, name));
    return true;
}

bool CreateStartMenuShortcut(const QString &target, const QString &folder, const QString &name,
                             const QString &icon, const QString &categories)
{
    if (!QFileInfo::exists(target))
        return false;
    return DesktopEntry::write(StartMenuShortcutPath(target, folder, name),
                               shortcutName(target, name), target, icon, categories);
}

bool DeleteStartMenuShortcut(const QString &target, const QString &folder, const QString &name)
{
    ForceDeleteFile(StartMenuShortcutPath(target, folder, name));
    return true;
}
