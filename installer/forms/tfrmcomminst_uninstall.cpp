// The uninstall role of TFrmCommInst: "卸载软件" to "退出".
#include "forms/tfrmcomminst.h"

#include "core/background.h"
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

#include <algorithm>

void TFrmCommInst::btnUninstallClick()
{
    FCloseAway = std::make_unique<CloseButtonAway>(ui->imgbtnClose, false);
    FTargetDir = GetExeDir();
    while (FTargetDir.size() > 1 && FTargetDir.endsWith(QLatin1Char('/')))
        FTargetDir.chop(1);

    // An uninstaller copied somewhere else would empty a folder that is not
    // the product's: nothing is removed then.
    if (!isProductFolder()) {
        ShowMsgBox(tr("当前目录不是本软件的安装目录，未删除任何文件！"));
        endRun();
        return;
    }

    FLock = std::make_unique<FolderLock>(FTargetDir);
    FSteps->run({
        [this](const Next &next) { lockTargetFolder(next, QDeadlineTimer(0)); },
        [this](const Next &next) {
            if (!mayEndRecorder()) {
                endRun();
                return;
            }
            ui->cnMain->setCurrentWidget(ui->tbUninProcess);
            next();
        },
        FSteps->pause(200),
        runProgress(0, 30, 3),
        FSteps->pause(200),
        [this](const Next &next) { reportUninstall(next); },
        [this](const Next &next) { endRecorder(ui->lblUninRecorderClosed, next); },
        [this](const Next &next) { RemoveInstallation(next); },
        runProgress(31, 80, 3),
        FSteps->pause(200),
        runProgress(80, 100, 5),
        FSteps->pause(200),
        [this](const Next &) {
            ui->cnMain->setCurrentWidget(ui->tbUninFinish);
            endRun();
        },
    });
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

// The service hears of it while the uninstall entry is this copy's.
void TFrmCommInst::reportUninstall(const Next &next)
{
    const QString version =
        entryNamesThisFolder() ? ReadInstalledVersion(FConfigFile->SoftId) : QString();
    if (version.isEmpty()) {
        next();
        return;
    }
    FAPI->ReportUninstall(version, this, next);
}

void TFrmCommInst::RemoveInstallation(const Next &next)
{
    InstallLog log(FTargetDir);
    if (!log.load())
        noteUnloggedInstall(log);
    struct Removal {
        QStringList foldersAfterExit;
        QStringList kept;
    };
    RunInBackground(
        this,
        [log, entryIsOurs = entryNamesThisFolder(), config = *FConfigFile, targetDir = FTargetDir,
         main = MainProgFullPath()]() {
            const QString menuFolder =
                QFileInfo(StartMenuShortcutPath(main, config.ProgramDirName, QString())).path();
            QStringList folders;
            for (const InstallLog::Item &item : log.items()) {
                const QString path = log.pathOf(item);
                switch (item.kind) {
                case InstallLog::Kind::File:
                    // Only inside the install folder, and the running
                    // uninstaller goes once it has ended.
                    if (IsSameOrInside(QFileInfo(path).path(), targetDir) &&
                        QFileInfo(path).fileName() != uninstallerName())
                        ForceDeleteFile(path);
                    break;
                case InstallLog::Kind::Shortcut:
                    // Another copy installed since owns it now.
                    if (path.endsWith(QLatin1String(".desktop")) &&
                        ResolvedPath(DesktopEntry::startFolder(path)) == ResolvedPath(targetDir))
                        ForceDeleteFile(path);
                    break;
                case InstallLog::Kind::Folder:
                    // Only the install folder's own and the menu folder the
                    // install made; a hand-edited line cannot take the user's
                    // folders.
                    if (IsSameOrInside(path, targetDir) ||
                        ResolvedPath(path) == ResolvedPath(menuFolder))
                        folders << path;
                    break;
                case InstallLog::Kind::UninstallKey:
                    if (entryIsOurs)
                        DeleteUninstallEntry(config.SoftId);
                    break;
                case InstallLog::Kind::SoundSource:
                    SoundCapture::unregisterSource(item.value);
                    break;
                }
            }
            log.remove();
            clearConfigFolder(config, targetDir);

            // Innermost first; the install folder itself can go only once
            // the uninstaller has.
            std::sort(folders.begin(), folders.end(),
                      [](const QString &a, const QString &b) { return a.size() > b.size(); });
            Removal removal;
            for (const QString &folder : qAsConst(folders)) {
                if (!QDir().rmdir(folder) && QFileInfo(folder).isDir())
                    removal.foldersAfterExit << folder;
            }
            removal.kept = QDir(targetDir).entryList(QDir::AllEntries | QDir::Hidden |
                                                     QDir::System | QDir::NoDotAndDotDot);
            removal.kept.removeAll(uninstallerName());
            return removal;
        },
        [this, next](const Removal &removal) {
            FFoldersAfterExit = removal.foldersAfterExit;
            showKept(removal.kept);
            next();
        });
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
void TFrmCommInst::clearConfigFolder(const TConfigFile &config, const QString &targetDir)
{
    const QString configPath = config.ConfigPathForUinstall;
    if (configPath.isEmpty() || !QFileInfo(configPath).isDir())
        return;
    const QString folder = ResolvedPath(configPath);
    if (IsSameOrInside(folder, targetDir) || IsSameOrInside(targetDir, folder) ||
        QFileInfo::exists(InstallLog(folder).filePath()) ||
        QFileInfo::exists(folder + config.MainProgPath + config.MainProg))
        return;
    ClearFolder(configPath);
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
