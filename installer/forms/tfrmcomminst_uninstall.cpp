// The uninstall role of TFrmCommInst: "卸载软件" to "退出".
#include "forms/tfrmcomminst.h"

#include "core/fileroutines.h"
#include "core/processroutines.h"
#include "core/registryroutines.h"
#include "core/selfdelete.h"
#include "core/shellroutines.h"
#include "core/stringroutines.h"
#include "core/tapi.h"
#include "core/tconfigfile.h"
#include "forms/closebuttonaway.h"
#include "forms/tfrmmsgbox.h"
#include "ui_tfrmcomminst.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace
{

QString uninstallKey(const QString &softId)
{
    return QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + softId;
}

QString cleanFolder(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

void TFrmCommInst::btnUninstallClick()
{
    CloseButtonAway closeAway(ui->imgbtnClose, false);
    FTargetDir = GetExeDir();
    while (FTargetDir.size() > 1 && FTargetDir.endsWith(QLatin1Char('/')))
        FTargetDir.chop(1);

    // An uninstaller copied somewhere else would empty a folder that is not
    // the product's: nothing is removed then.
    if (!isProductFolder()) {
        ShowMsgBox(QStringLiteral("当前目录不是本软件的安装目录，未删除任何文件！"));
        return;
    }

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

// The folder holds the product's main program, or the uninstall entry names
// it as the install folder.
bool TFrmCommInst::isProductFolder() const
{
    if (QFileInfo(MainProgFullPath()).isFile())
        return true;
    RegKey key;
    if (RegOpenKeyView(HKEY_LOCAL_MACHINE, uninstallKey(FConfigFile->SoftId), KEY_QUERY_VALUE,
                       key) != ERROR_SUCCESS)
        return false;
    const QString uninstaller = RegReadSz(key, QStringLiteral("UninstallString"));
    key.close();
    if (uninstaller.isEmpty())
        return false;
    return cleanFolder(QFileInfo(cleanFolder(uninstaller)).path()) == cleanFolder(FTargetDir);
}

void TFrmCommInst::RemoveInstallation()
{
    const QString version = ReadInstalledVersion(FConfigFile->SoftId);
    if (!version.isEmpty())
        FAPI->ReportUninstall(version);
    DeleteUninstallEntry(FConfigFile->SoftId);
    KillProcessByName(FConfigFile->MainProg);
    const QString main = MainProgFullPath();
    DeleteDesktopShortcut(main, FConfigFile->ShortcutName);
    DeleteStartMenuShortcut(main, FConfigFile->ProgramDirName, FConfigFile->ShortcutName);
    if (!FConfigFile->ConfigPathForUinstall.isEmpty() &&
        QFileInfo(FConfigFile->ConfigPathForUinstall).isDir())
        ClearFolder(FConfigFile->ConfigPathForUinstall);
    ClearFolder(FTargetDir);
    QDir().rmdir(FTargetDir);
}

void TFrmCommInst::btnUninExitClick()
{
    if (!FConfigFile->OpenWebsiteAfterUninstall.isEmpty())
        OpenInShell(ReplaceText(FConfigFile->OpenWebsiteAfterUninstall, QStringLiteral("[Version]"),
                                FConfigFile->Version, false));
    close();
    DeleteSelf();
}
