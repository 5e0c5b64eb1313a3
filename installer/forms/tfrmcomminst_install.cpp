// The install role of TFrmCommInst: from "一键安装" to "立即启动".
#include "forms/tfrmcomminst.h"

#include "core/buildsettings.h"
#include "core/fileroutines.h"
#include "core/messageroutines.h"
#include "core/processroutines.h"
#include "core/registryroutines.h"
#include "core/resourceroutines.h"
#include "core/shellroutines.h"
#include "core/stringroutines.h"
#include "core/tapi.h"
#include "core/tconfigfile.h"
#include "core/unzip.h"
#include "forms/closebuttonaway.h"
#include "forms/httpdownload.h"
#include "forms/tfrmdownframework.h"
#include "forms/tfrmmsgbox.h"
#include "platform/soundcapture.h"
#include "ui_tfrmcomminst.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QThread>

namespace
{

const QString kInstallFailed = QStringLiteral("安装失败，请联系官网客服获取免安装包！");
const QString kHttpsRefused = QStringLiteral("https not supported! ");
constexpr qint64 kMinimumFreeMB = 100;

void setStatus(QLabel *label, const QString &text)
{
    label->setText(text);
    QCoreApplication::processEvents();
}

} // namespace

void TFrmCommInst::btnInstallClick()
{
    CloseButtonAway closeAway(ui->imgbtnClose, true);
    tmrAutoInst.stop();

    ui->cnMain->setCurrentWidget(ui->tbProcess);
    QCoreApplication::processEvents();

    setStatus(ui->lblWaitingInfo, QStringLiteral("正在读取安装包信息..."));
    runProgress(0, 20, 10);

    setStatus(ui->lblWaitingInfo, QStringLiteral("联网检查配置信息..."));
    QString url;
    QString frameworkUrl;
    if (!fetchDownloadInfo(url, frameworkUrl))
        return;

    FAPI->ReportInstall();

    if (ContainsText(QStringLiteral("https://"), url)) {
        ShowMsgBox(kHttpsRefused + url);
        return;
    }

    setStatus(ui->lblWaitingInfo, QStringLiteral("正在检测安装环境..."));
    if (FConfigFile->DotNetCheck && !IsDotNetInstalled(FConfigFile->DotNetVerRequired)) {
        if (ContainsText(QStringLiteral("https://"), frameworkUrl)) {
            ShowMsgBox(kHttpsRefused + frameworkUrl);
            return;
        }
        TFrmDownFramework framework(frameworkUrl);
        framework.exec();
    }

    setStatus(ui->lblWaitingInfo, QStringLiteral("开始安装..."));
    const QString zipPath = GetTempDir() + FConfigFile->SoftId + QStringLiteral(".zip");
    QFile::remove(zipPath);
    if (!preparePayload(url, zipPath))
        return;

    FTargetDir = QDir::fromNativeSeparators(ui->edtPath->text());
    QDir().mkpath(FTargetDir);

    qint64 freeMB = 0;
    if (GetDiskFreeMB(FTargetDir, freeMB) && freeMB < kMinimumFreeMB) {
        ShowMsgBox(QStringLiteral("当前分区空间不足，剩余空间小于100M! 请重新选择另一分区安装"));
        postQuit();
        return;
    }

    // A payload that cannot be extracted completely must not be registered
    // as installed.
    if (!UnzipToFolder(zipPath, FTargetDir, ArchivePassword(),
                       [this](int percent) { UnzipProgress(percent); })) {
        ShowMsgBox(QStringLiteral("安装包解压失败，安装包已损坏!"));
        postQuit();
        return;
    }

    setStatus(ui->lblWaitingInfo, QStringLiteral("正在写入注册信息..."));
    RegisterInstallation();

    runProgress(90, 100, 5);
    QThread::msleep(500);
    ui->cnMain->setCurrentWidget(ui->tbFinish);
}

// Asks the service where the product and the framework can be fetched and
// which version is current. False when the install has to stop.
bool TFrmCommInst::fetchDownloadInfo(QString &url, QString &frameworkUrl)
{
    QString ver;
    if (FAPI->GetSoftDownloadInfo(url, ver, frameworkUrl)) {
        while (url.isEmpty() && AskYesNo(this, QStringLiteral("警告"),
                                         QStringLiteral("网络连接异常，是否尝试重连？")))
            FAPI->GetSoftDownloadInfo(url, ver, frameworkUrl);
        if (url.isEmpty()) {
            ShowMsgBox(kInstallFailed);
            OpenInShell(FConfigFile->ProductURL);
            postQuit();
            return false;
        }
    }
    FConfigFile->Version = ver;
    return true;
}

// Puts the product's archive at zipPath: the one this program carries, or
// else the one the service named. False when the install has to stop.
bool TFrmCommInst::preparePayload(const QString &url, const QString &zipPath)
{
    const QString payload = QStringLiteral("zipfile");
    if (ResourceExists(payload, QStringLiteral("file"))) {
        if (ExtractResourceToFile(payload, QStringLiteral("file"), zipPath))
            return true;
        ShowPlainMessage(QStringLiteral("资源不存在,安装包已损坏!"));
        FShowMainForm = false;
        hide();
        postQuit();
        return false;
    }
    if (DownloadToFile(url, zipPath)) {
        if (isTrustedDownload(zipPath))
            return true;
        // Code fetched over plain HTTP runs once installed: an archive the
        // build does not name is treated as a failed download.
        QFile::remove(zipPath);
    }
    ShowMsgBox(kInstallFailed);
    OpenInShell(FConfigFile->ProductURL);
    postQuit();
    return false;
}

// The archive is the one the build names: its SHA-256 equals the resource
// "zipdigest" that a build without payload carries.
bool TFrmCommInst::isTrustedDownload(const QString &zipPath) const
{
    QString expected;
    if (!LoadResourceText(QStringLiteral("zipdigest"), QStringLiteral("file"), true, expected))
        return false;
    expected = expected.trimmed().toLower();
    QFile file(zipPath);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return !expected.isEmpty() && file.open(QIODevice::ReadOnly) && hash.addData(&file) &&
           QString::fromLatin1(hash.result().toHex()) == expected;
}

void TFrmCommInst::RegisterInstallation()
{
    const QString unin = FTargetDir + QLatin1Char('/') + uninstallerName();
    const QString main = MainProgFullPath();

    CreateDesktopShortcut(main, FConfigFile->ShortcutName);
    CreateStartMenuShortcut(main, FConfigFile->ProgramDirName, FConfigFile->ShortcutName);
    CopyFileOverwrite(QCoreApplication::applicationFilePath(), unin);
    CreateStartMenuShortcut(unin, FConfigFile->ProgramDirName, QStringLiteral("卸载软件"));
    CopyFileOverwrite(GetExeDir() + QStringLiteral("config.dat"),
                      FTargetDir + QStringLiteral("/config.dat"));

    for (const QString &ext : qAsConst(FConfigFile->AssociatedExts)) {
        const QString type = ext.mid(1) + QStringLiteral("File");
        RegisterFileAssociation(ext, type, type, main, type);
    }
    if (!FConfigFile->ProtocalRootKeyName.isEmpty())
        RegisterUrlProtocol(FConfigFile->ProtocalRootKeyName, FConfigFile->Protocalname, main);
    if (!FConfigFile->RegDllName.isEmpty())
        RegisterSoundCapture(FTargetDir + QLatin1Char('/') + FConfigFile->RegDllName);

    WriteUninstallEntry(FConfigFile->SoftId, FConfigFile->ShortcutName, main,
                        QStringLiteral("Velmora software"), FConfigFile->Version, FTargetDir);

    for (const QString &bat : {FConfigFile->AfterInstBat1, FConfigFile->AfterInstBat2}) {
        if (!bat.isEmpty())
            ShellOpenFile(FTargetDir + QLatin1Char('/') + bat);
    }
}

void TFrmCommInst::btnInstallExitClick()
{
    RunAsShellUser(MainProgFullPath(), false, true, false, QString());
    if (!FConfigFile->OpenWebsiteAfterInstall.isEmpty()) {
        QString page = ReplaceText(FConfigFile->OpenWebsiteAfterInstall,
                                   QStringLiteral("[Version]"), FConfigFile->Version, false);
        page = ReplaceText(page, QStringLiteral("[from]"), FConfigFile->FromSource, false);
        OpenInShell(page);
    }
    close();
}

bool TFrmCommInst::DownloadToFile(const QString &url, const QString &path)
{
    return idhtp1->DownloadToFile(url, path);
}

void TFrmCommInst::idhtp1WorkBegin(qint64 workCountMax)
{
    FTmpWorkCountMax = workCountMax;
}

void TFrmCommInst::idhtp1Work(qint64 workCount)
{
    // Without a length from the server the bar stays where the download began.
    if (FTmpWorkCountMax <= 0)
        return;
    const int value = 20 + static_cast<int>((workCount * 100 / FTmpWorkCountMax) * 0.5);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (value != ui->pbProgress->value() || now - FLastTime > 200) {
        ui->pbProgress->setValue(value);
        QCoreApplication::processEvents();
        FLastTime = now;
    }
}

void TFrmCommInst::UnzipProgress(int percent)
{
    const int value = 70 + static_cast<int>(percent * 0.2);
    if (value != ui->pbProgress->value()) {
        ui->pbProgress->setValue(value);
        QCoreApplication::processEvents();
    }
}
