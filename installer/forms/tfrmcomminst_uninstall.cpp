// The uninstall role of TFrmCommInst: "卸载软件" to "退出".
#include "forms/tfrmcomminst.h"

#include "core/fileroutines.h"
#include "core/folderlock.h"
#include "core/installlog.h"
#include "core/processroutines.h"
#include "core/registryroutines.h"
#include "core/resourceroutines.h"
#include "core/selfdelete.h"
#include "core/shellroutines.h"
#include "core/stringroutines.h"
#include "core/tapi.h"
#include "core/tconfigfile.h"
#include "core/unzip.h"
#include "forms/closebuttonaway.h"
#include "forms/tfrmmsgbox.h"
#include "platform/desktopentry.h"
#include "platform/soundcapture.h"
#include "ui_tfrmcomminst.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>

void TFrmCommInst::btnUninstallClick()
{
    CloseButtonAway closeAway(ui->imgbtnClose, false);
    FTargetDir = GetExeDir();
    while (FTargetDir.size() > 1 && FTargetDir.endsWith(QLatin1Char('/')))
        FTargetDir.chop(1);

    // An uninstaller copied somewhere else would empty a folder that is not
    // the product's: nothing is removed then.
    if (!isProductFolder()) {
        ShowMsgBox(tr("当前目录不是本软件的安装目录，未删除任何文件！"));
        return;
    }

    FolderLock lock(FTargetDir);
    if (!lockTargetFolder(lock) || !mayEndRecorder())
        return;

    ui->cnMain->setCurrentWidget(ui->tbUninProcess);
    QThread::msleep(200);
    runProgress(0, 30, 3);
    QThread::msleep(200);
    RemoveInstallation();
    runProgress(31, 80, 3);
    QThread::msleep(200);
    runProgress(80, 100, 5);
    QThread::msleep(200);
    ui->cnMain->setCurrentWidget(ui->tbUninFinish);
}

// The folder holds an install record or the product's main program, or the
// uninstall entry names it as the install folder.
bool TFrmCommInst::isProductFolder() const
{
    return QFileInfo::exists(InstallLog(FTargetDir).filePath()) ||
           QFileInfo(MainProgFullPath()).isFile() || entryNamesThisFolder();
}

// The uninstall entry belongs to the copy that was installed last: another
// copy's uninstaller leaves it alone.
bool TFrmCommInst::entryNamesThisFolder() const
{
    RegKey key;
    if (RegOpenKeyView(HKEY_LOCAL_MACHINE, UninstallKeyPath(FConfigFile->SoftId), KEY_QUERY_VALUE,
                       key) != ERROR_SUCCESS)
        return false;
    const QString uninstaller = RegReadSz(key, QStringLiteral("UninstallString"));
    key.close();
    if (uninstaller.isEmpty())
        return false;
    // Through a linked folder the entry and this program may spell the
    // folder differently.
    return ResolvedPath(QFileInfo(QDir::fromNativeSeparators(uninstaller)).path()) ==
           ResolvedPath(FTargetDir);
}

void TFrmCommInst::RemoveInstallation()
{
    const bool entryIsOurs = entryNamesThisFolder();
    if (entryIsOurs) {
        const QString version = ReadInstalledVersion(FConfigFile->SoftId);
        if (!version.isEmpty())
            FAPI->ReportUninstall(version);
    }
    endRecorder(ui->lblUninRecorderClosed);

    InstallLog log(FTargetDir);
    if (!log.load())
        noteUnloggedInstall(log);
    const QString menuFolder =
        QFileInfo(StartMenuShortcutPath(MainProgFullPath(), FConfigFile->ProgramDirName, QString()))
            .path();
    QStringList folders;
    for (const InstallLog::Item &item : log.items()) {
        const QString path = log.pathOf(item);
        switch (item.kind) {
        case InstallLog::Kind::File:
            // Only inside the install folder, and the running uninstaller
            // goes once it has ended.
            if (IsSameOrInside(QFileInfo(path).path(), FTargetDir) &&
                QFileInfo(path).fileName() != uninstallerName())
                ForceDeleteFile(path);
            break;
        case InstallLog::Kind::Shortcut:
            // Another copy installed since owns it now.
            if (path.endsWith(QLatin1String(".desktop")) &&
                ResolvedPath(DesktopEntry::startFolder(path)) == ResolvedPath(FTargetDir))
                ForceDeleteFile(path);
            break;
        case InstallLog::Kind::Folder:
            // Only the install folder's own and the menu folder the install
            // made; a hand-edited line cannot take the user's folders.
            if (IsSameOrInside(path, FTargetDir) || ResolvedPath(path) == ResolvedPath(menuFolder))
                folders << path;
            break;
        case InstallLog::Kind::UninstallKey:
            if (entryIsOurs)
                DeleteUninstallEntry(FConfigFile->SoftId);
            break;
        case InstallLog::Kind::SoundSource:
            SoundCapture::unregisterSource(item.value);
            break;
        }
    }
    log.remove();
    clearConfigFolder();

    // Innermost first; the install folder itself can go only once the
    // uninstaller has.
    std::sort(folders.begin(), folders.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    FFoldersAfterExit.clear();
    for (const QString &folder : qAsConst(folders)) {
        if (!QDir().rmdir(folder) && QFileInfo(folder).isDir())
            FFoldersAfterExit << folder;
    }
    QStringList kept =
        QDir(FTargetDir)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    kept.removeAll(uninstallerName());
    showKept(kept);
}

// An install made before installs kept a record: what this program knows
// as its own is the archive it carries, its own copy, the picture and what
// registration made.
void TFrmCommInst::noteUnloggedInstall(InstallLog &log) const
{
    for (const QString &name : payloadEntryNames())
        log.add(name.endsWith(QLatin1Char('/')) ? InstallLog::Kind::Folder : InstallLog::Kind::File,
                FTargetDir + QLatin1Char('/') + name);
    for (const QString &file : {FTargetDir + QLatin1Char('/') + uninstallerName(),
                                FTargetDir + QStringLiteral("/config.dat"), iconPath()})
        log.add(InstallLog::Kind::File, file);
    const QString main = MainProgFullPath();
    const QString unin = FTargetDir + QLatin1Char('/') + uninstallerName();
    const QString uninEntry =
        StartMenuShortcutPath(unin, FConfigFile->ProgramDirName, uninstallShortcutName());
    for (const QString &entry :
         {DesktopShortcutPath(main, FConfigFile->ShortcutName),
          StartMenuShortcutPath(main, FConfigFile->ProgramDirName, FConfigFile->ShortcutName),
          uninEntry})
        log.add(InstallLog::Kind::Shortcut, entry);
    log.add(InstallLog::Kind::Folder, QFileInfo(uninEntry).path());
    log.add(InstallLog::Kind::UninstallKey, UninstallKeyPath(FConfigFile->SoftId));
}

// The entries of the archive this program carries ("" for a build without).
QStringList TFrmCommInst::payloadEntryNames() const
{
    QTemporaryDir temp(GetTempDir() + QStringLiteral("Quorrel-XXXXXX"));
    const QString zipPath = temp.filePath(QStringLiteral("payload.zip"));
    if (!temp.isValid() || !ResourceExists(QStringLiteral("zipfile"), QStringLiteral("file")) ||
        !ExtractResourceToFile(QStringLiteral("zipfile"), QStringLiteral("file"), zipPath))
        return {};
    return ArchiveEntryNames(zipPath);
}

// The per-user folder of the settings is emptied, unless it is (or holds, or
// lies in) a folder the product is installed in.
void TFrmCommInst::clearConfigFolder() const
{
    const QString config = FConfigFile->ConfigPathForUinstall;
    if (config.isEmpty() || !QFileInfo(config).isDir())
        return;
    const QString folder = ResolvedPath(config);
    if (IsSameOrInside(folder, FTargetDir) || IsSameOrInside(FTargetDir, folder) ||
        QFileInfo::exists(InstallLog(folder).filePath()) ||
        QFileInfo::exists(folder + FConfigFile->MainProgPath + FConfigFile->MainProg))
        return;
    ClearFolder(config);
}

void TFrmCommInst::showKept(const QStringList &kept)
{
    if (kept.isEmpty()) {
        ui->lblKept->hide();
        return;
    }
    const QString names = kept.mid(0, 3).join(tr("、")) +
                          (kept.size() > 3 ? tr(" 等%1项").arg(kept.size()) : QString());
    ui->lblKept->setText(tr("不是安装时写入的文件已保留在“%1”：%2")
                             .arg(QDir::toNativeSeparators(FTargetDir), names));
    ui->lblKept->setToolTip(kept.join(QLatin1Char('\n')));
    ui->lblKept->show();
    fitToText(ui->lblKept);
}

void TFrmCommInst::btnUninExitClick()
{
    if (!FConfigFile->OpenWebsiteAfterUninstall.isEmpty())
        OpenInShell(ReplaceText(FConfigFile->OpenWebsiteAfterUninstall, QStringLiteral("[Version]"),
                                FConfigFile->Version, false));
    close();
    DeleteSelf(FFoldersAfterExit);
}
