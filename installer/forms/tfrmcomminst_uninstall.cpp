// The uninstall role of TFrmCommInst: "卸载软件" to "退出".
#include "forms/tfrmcomminst.h"

#include "core/background.h"
#include "core/fileroutines.h"
#include "core/folderlock.h"
#include "core/installlog.h"
#include "core/installtransaction.h"
#include "core/processroutines.h"
#include "core/recorderoutput.h"
#include "core/registryroutines.h"
#include "core/resourceroutines.h"
#include "core/selfdelete.h"
#include "core/shellroutines.h"
#include "core/stringroutines.h"
#include "core/tapi.h"
#include "core/tconfigfile.h"
#include "core/uninstallentryoperation.h"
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

// Only a folder that holds a log of ours is an install folder: nothing else
// there is known to be the product's.
bool TFrmCommInst::isProductFolder() const
{
    InstallLog log(FTargetDir);
    return log.load();
}

// The uninstall entry belongs to the copy that was installed last: another
// copy's uninstaller leaves it alone.
bool TFrmCommInst::entryNamesThisFolder() const
{
    return UninstallEntryOperation::namesFolder(FConfigFile->SoftId, FTargetDir);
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

// Everything the log names is undone, newest first, each noted in the log as
// it goes: an uninstall cut short at any point is finished by the next.
// The running uninstaller, the log and the folders they keep go last, once
// the program has ended.
void TFrmCommInst::RemoveInstallation(const Next &next)
{
    InstallLog log(FTargetDir);
    log.load();
    struct Removal {
        QStringList foldersAfterExit;
        QStringList kept;
    };
    RunInBackground(
        this,
        [log, scope = undoScope(), mainProg = FConfigFile->MainProg, targetDir = FTargetDir]() {
            InstallTransaction transaction(log, scope);
            Removal removal;
            removal.foldersAfterExit =
                transaction.undo({}, targetDir + QLatin1Char('/') + uninstallerName());
            RecorderOutput(mainProg).removeSettings();
            removal.kept = QDir(targetDir).entryList(QDir::AllEntries | QDir::Hidden |
                                                     QDir::System | QDir::NoDotAndDotDot);
            removal.kept.removeAll(uninstallerName());
            removal.kept.removeAll(InstallLog::fileName());
            return removal;
        },
        [this, next](const Removal &removal) {
            FFoldersAfterExit = removal.foldersAfterExit;
            FRemoved = true;
            showKept(removal.kept);
            next();
        });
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
}

// Once everything else is gone: the uninstaller and its log are what lets a
// cut-short uninstall be run again.
void TFrmCommInst::removeUninstallerAfterExit()
{
    if (!FRemoved)
        return;
    FRemoved = false;
    DeleteSelf(FFoldersAfterExit, {InstallLog(FTargetDir).filePath()});
}
