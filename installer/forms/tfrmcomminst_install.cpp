// The install role of TFrmCommInst: from "一键安装" to "立即启动".
#include "forms/tfrmcomminst.h"

#include "core/background.h"
#include "core/buildsettings.h"
#include "core/extractarchiveoperation.h"
#include "core/fileroutines.h"
#include "core/folderlock.h"
#include "core/installlog.h"
#include "core/installtransaction.h"
#include "core/messageroutines.h"
#include "core/processroutines.h"
#include "core/recordercheck.h"
#include "core/registryroutines.h"
#include "core/resourceroutines.h"
#include "core/shellroutines.h"
#include "core/stringroutines.h"
#include "core/tapi.h"
#include "core/tconfigfile.h"
#include "core/unzip.h"
#include "core/workfolder.h"
#include "forms/closebuttonaway.h"
#include "forms/httpdownload.h"
#include "forms/tfrmconfirmbox.h"
#include "forms/tfrmdownframework.h"
#include "forms/tfrmmsgbox.h"
#include "ui_tfrmcomminst.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QPointer>

namespace
{

const char *const kInstallFailed =
    QT_TRANSLATE_NOOP("TFrmCommInst", "安装失败，请联系官网客服获取免安装包！");
const QString kHttpsRefused = QStringLiteral("https not supported! ");
constexpr qint64 kMinimumFreeMB = 100;

// The archive is the one the build names: its SHA-256 equals the resource
// "zipdigest" that a build without payload carries.
bool isTrustedDownload(const QString &zipPath)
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

} // namespace

void TFrmCommInst::btnInstallClick()
{
    // Unattended, the later of two installs waits for the earlier one.
    constexpr int kUnattendedWaitMs = 10 * 60 * 1000;
    tmrAutoInst.stop();
    FTargetDir = QDir::cleanPath(QDir::fromNativeSeparators(ui->edtPath->text()));
    FLock = std::make_unique<FolderLock>(FTargetDir);
    const QDeadlineTimer lockDeadline(FbAutoInst ? kUnattendedWaitMs : 0);
    FSteps->run({
        [this, lockDeadline](const Next &next) { lockTargetFolder(next, lockDeadline); },
        [this](const Next &next) { confirmInstall(next); },
        [this](const Next &next) { showInstallProgress(next); },
        runProgress(0, 20, 10),
        [this](const Next &next) { fetchDownloadInfo(next); },
        [this](const Next &next) { checkEnvironment(next); },
        [this](const Next &next) { makeWorkFolder(next); },
        [this](const Next &next) { preparePayload(next); },
        [this](const Next &next) { prepareTargetFolder(next); },
        [this](const Next &next) { closeRecorderForInstall(next); },
        [this](const Next &next) { extractPayload(next); },
        [this](const Next &next) { RegisterInstallation(next); },
        [this](const Next &next) { checkInstalledRecorder(next); },
        [this](const Next &next) { reportInstall(next); },
        runProgress(90, 100, 5),
        FSteps->pause(FbAutoInst ? 0 : 500),
        [this](const Next &) {
            ui->cnMain->setCurrentWidget(ui->tbFinish);
            endRun();
        },
    });
}

void TFrmCommInst::confirmInstall(const Next &next)
{
    if (!confirmTargetFolder() || !mayEndRecorder()) {
        endRun();
        return;
    }
    next();
}

void TFrmCommInst::showInstallProgress(const Next &next)
{
    FCloseAway = std::make_unique<CloseButtonAway>(ui->imgbtnClose, true);
    FDownloadUrl.clear();
    FOfferedVersion.clear();
    FFrameworkUrl.clear();
    ui->lblDesInstalling->setText(tr("软件正在安装，请耐心等候......"));
    ui->btnRetry->hide();
    ui->pbProgress->setValue(0);
    ui->cnMain->setCurrentWidget(ui->tbProcess);
    ui->lblWaitingInfo->setText(tr("正在读取安装包信息..."));
    next();
}

// Where the product and the framework can be fetched and which version is
// current. A build that fetches the product asks whether to try again when
// no address came, whatever the reason (no answer, an error, a garbled or
// empty one), a few times at most.
void TFrmCommInst::fetchDownloadInfo(const Next &next, int attempt)
{
    constexpr int kRetries = 3;
    ui->lblWaitingInfo->setText(tr("联网检查配置信息..."));
    FAPI->GetSoftDownloadInfo(this, [this, next, attempt](bool found, const QString &url,
                                                          const QString &ver,
                                                          const QString &frameworkUrl) {
        if (found) {
            FDownloadUrl = url;
            FOfferedVersion = ver;
            FFrameworkUrl = frameworkUrl;
        }
        // A build that carries the product needs no download address.
        if (carriesPayload() || !FDownloadUrl.isEmpty()) {
            next();
            return;
        }
        // Unattended, nobody can answer the question: the install fails at once.
        if (!FbAutoInst && attempt < kRetries &&
            AskYesNo(this, tr("警告"), tr("网络连接异常，是否尝试重连？"))) {
            fetchDownloadInfo(next, attempt + 1);
            return;
        }
        installFailed(tr(kInstallFailed), AfterFailure::Quit);
        openProductPage();
        endRun();
    });
}

void TFrmCommInst::checkEnvironment(const Next &next)
{
    // The version a build that carries the product installs is its own.
    if (!carriesPayload()) {
        if (ContainsText(QStringLiteral("https://"), FDownloadUrl)) {
            installFailed(kHttpsRefused + FDownloadUrl, AfterFailure::Retry);
            endRun();
            return;
        }
        FConfigFile->Version = FOfferedVersion;
    }

    ui->lblWaitingInfo->setText(tr("正在检测安装环境..."));
    if (!checkFramework(FFrameworkUrl)) {
        endRun();
        return;
    }

    ui->lblWaitingInfo->setText(tr("开始安装..."));
    next();
}

void TFrmCommInst::makeWorkFolder(const Next &next)
{
    RunInBackground(
        this,
        []() {
            // What killed runs left behind goes first.
            WorkFolder::removeStale();
            return std::make_unique<WorkFolder>();
        },
        [this, next](std::unique_ptr<WorkFolder> folder) {
            FWorkFolder = std::move(folder);
            if (!FWorkFolder->isValid()) {
                const QString folder = QDir::cleanPath(GetTempDir());
                const QString problem = QFileInfo(folder).isDir()
                                            ? WriteProblem(folder, 0, tr("写入失败"))
                                            : tr("该文件夹不存在");
                installFailed(tr("无法在临时文件夹“%1”中准备安装包：%2")
                                  .arg(QDir::toNativeSeparators(folder), problem),
                              AfterFailure::Retry);
                endRun();
                return;
            }
            FZipPath = FWorkFolder->filePath(FConfigFile->SoftId + QStringLiteral(".zip"));
            next();
        });
}

void TFrmCommInst::prepareTargetFolder(const Next &next)
{
    FEarlierLog = std::make_unique<InstallLog>(FTargetDir);
    FEarlierLog->load();
    FLog = std::make_unique<InstallLog>(FTargetDir);
    FLog->load();
    if (!makeTargetFolder(*FLog)) {
        endRun();
        return;
    }
    qint64 freeMB = 0;
    if (GetDiskFreeMB(FTargetDir, freeMB) && freeMB < kMinimumFreeMB) {
        rollBack([this]() {
            installFailed(tr("当前分区空间不足，剩余空间小于100M! 请重新选择另一分区安装"),
                          AfterFailure::Retry);
            endRun();
        });
        return;
    }
    next();
}

// Only the recorder that runs from this folder has to go, as a closed
// program goes, so that its recording is kept.
void TFrmCommInst::closeRecorderForInstall(const Next &next)
{
    if (IsProgramRunningIn(FTargetDir, FConfigFile->MainProg))
        ui->lblWaitingInfo->setText(tr("正在关闭录屏软件并保存录像..."));
    endRecorder(ui->lblRecorderClosed, next);
}

// The installed recorder must run here (its libraries, its plugins, its
// ffmpeg): an install that cannot is undone and says what is missing.
void TFrmCommInst::checkInstalledRecorder(const Next &next)
{
    ui->lblWaitingInfo->setText(tr("正在检查录屏软件能否运行..."));
    auto *check = new RecorderCheck(MainProgFullPath(), 60000, this);
    connect(check, &RecorderCheck::finished, this, [this, check, next](const QString &missing) {
        check->deleteLater();
        if (missing.isEmpty()) {
            next();
            return;
        }
        installFailed(tr("录屏软件无法在本系统上运行（%1），安装已撤销。").arg(missing),
                      AfterFailure::Retry);
        rollBack([this]() { endRun(); });
    });
    check->start();
}

void TFrmCommInst::reportInstall(const Next &next)
{
    // Reported only once the product is in place.
    FAPI->ReportInstall(FConfigFile->Version, this, next);
}

void TFrmCommInst::btnRetryClick()
{
    ui->btnRetry->hide();
    ui->lblWaitingInfo->clear();
    fitToText(ui->lblWaitingInfo);
    ui->pbProgress->setValue(0);
    ui->cnMain->setCurrentWidget(ui->tbInstall);
}

// The files the product writes into the install folder, relative to it.
QStringList TFrmCommInst::productFileNames() const
{
    QStringList names = {uninstallerName(), QFileInfo(iconPath()).fileName(),
                         QStringLiteral("config.dat"), InstallLog::fileName()};
    for (const QString &name : payloadEntryNames()) {
        if (!name.endsWith(QLatin1Char('/')))
            names << QDir::cleanPath(name);
    }
    return names;
}

// A file counts as the product's only when a log of ours says it wrote it:
// the files of the product's names that the folder holds otherwise are the
// user's, and would be replaced.
QStringList TFrmCommInst::userFilesInTheWay(const QString &folder) const
{
    InstallLog earlier(folder);
    const bool ours = earlier.load();
    QStringList inTheWay;
    for (const QString &name : productFileNames()) {
        const QFileInfo file(folder + QLatin1Char('/') + name);
        if (!file.exists() && !file.isSymLink())
            continue;
        const bool logged = name == InstallLog::fileName()
                                ? ours
                                : earlier.contains(InstallLog::Kind::File, file.absoluteFilePath());
        if (!logged)
            inTheWay << name;
    }
    return inTheWay;
}

// A folder of the same name beside the chosen one that holds nothing yet.
QString TFrmCommInst::freeFolderBeside(const QString &folder)
{
    for (int n = 2;; ++n) {
        const QString candidate = folder + QStringLiteral(" (%1)").arg(n);
        const QFileInfo info(candidate);
        if (!info.exists() && !info.isSymLink())
            return candidate;
        if (info.isDir() && QDir(candidate).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                    QDir::NoDotAndDotDot))
            return candidate;
    }
}

// Nothing is written into a folder before the user has heard what is in
// it: files of the product's names that are the user's are never replaced
// (another folder is offered instead), and other files are named and left
// alone.
bool TFrmCommInst::confirmTargetFolder()
{
    for (;;) {
        const QStringList inTheWay = userFilesInTheWay(FTargetDir);
        if (inTheWay.isEmpty())
            break;
        const QString other = freeFolderBeside(FTargetDir);
        const QString shown =
            inTheWay.mid(0, 3).join(tr("、")) + (inTheWay.size() > 3 ? tr(" 等") : QString());
        if (!ShowConfirm(tr("安装目录“%1”中已有与本软件文件同名的文件（%2），它们不是本软件安装的，"
                            "安装到此目录会覆盖它们。是否改为安装到“%3”？")
                             .arg(QDir::toNativeSeparators(FTargetDir), shown,
                                  QDir::toNativeSeparators(other)))) {
            if (FbAutoInst)
                installFailed(tr("安装目录“%1”中有不是本软件安装的同名文件，未做任何改动")
                                  .arg(QDir::toNativeSeparators(FTargetDir)),
                              AfterFailure::Quit);
            return false;
        }
        FTargetDir = other;
        ui->edtPath->setText(QDir::toNativeSeparators(other));
        FLock = std::make_unique<FolderLock>(FTargetDir);
        if (!FLock->tryLock()) {
            ShowMsgBox(tr("另一个安装程序正在安装或卸载“%1”，请等它结束后再试。")
                           .arg(QDir::toNativeSeparators(FTargetDir)));
            return false;
        }
    }

    InstallLog earlier(FTargetDir);
    earlier.load();
    const QStringList own = productFileNames();
    QStringList foreign;
    const QFileInfoList entries =
        QDir(FTargetDir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const InstallLog::Kind kind =
            entry.isDir() ? InstallLog::Kind::Folder : InstallLog::Kind::File;
        if (!own.contains(entry.fileName()) && !earlier.contains(kind, entry.absoluteFilePath()))
            foreign << entry.fileName();
    }
    if (foreign.isEmpty() || FbAutoInst)
        return true;
    const QString shown =
        foreign.mid(0, 3).join(tr("、")) + (foreign.size() > 3 ? tr(" 等") : QString());
    return ShowConfirm(tr("安装目录“%1”中已有其他文件（%2）。安装不会改动它们，"
                          "卸载时也会保留。是否继续安装到此目录？")
                           .arg(QDir::toNativeSeparators(FTargetDir), shown));
}

bool TFrmCommInst::carriesPayload() const
{
    return ResourceExists(QStringLiteral("zipfile"), QStringLiteral("file"));
}

// The framework the product needs, fetched and started when it is missing.
// False when the install has to stop.
bool TFrmCommInst::checkFramework(const QString &frameworkUrl)
{
    if (!FConfigFile->DotNetCheck || IsDotNetInstalled(FConfigFile->DotNetVerRequired))
        return true;
    if (ContainsText(QStringLiteral("https://"), frameworkUrl)) {
        installFailed(kHttpsRefused + frameworkUrl, AfterFailure::Retry);
        return false;
    }
    if (FbAutoInst) {
        // Its installer needs a person.
        installFailed(tr("缺少运行所需的.NetFramework组件，无法无人值守安装"), AfterFailure::Quit);
        return false;
    }
    TFrmDownFramework framework(frameworkUrl);
    framework.exec();
    return true;
}

// Puts the product's archive at the run's zip path: the one this program
// carries, or else the one the service named.
void TFrmCommInst::preparePayload(const Next &next)
{
    if (!carriesPayload()) {
        // Its end comes as payloadDownloaded().
        FAfterDownload = next;
        idhtp1->DownloadToFile(FDownloadUrl, FZipPath);
        return;
    }
    RunInBackground(
        this,
        [zipPath = FZipPath]() {
            return ExtractResourceToFile(QStringLiteral("zipfile"), QStringLiteral("file"),
                                         zipPath);
        },
        [this, next](bool written) {
            if (written) {
                next();
                return;
            }
            // The archive is fine: the temporary folder could not take it.
            const QString folder = QFileInfo(FZipPath).path();
            installFailed(
                tr("无法在临时文件夹“%1”中准备安装包：%2")
                    .arg(QDir::toNativeSeparators(folder),
                         WriteProblem(folder, QFileInfo(QStringLiteral(":/file/zipfile")).size(),
                                      tr("写入失败"))),
                AfterFailure::Retry);
            endRun();
        });
}

// Where the product can be fetched otherwise; nobody would read it after an
// unattended run.
void TFrmCommInst::openProductPage()
{
    if (!FbAutoInst)
        OpenInShell(FConfigFile->ProductURL);
}

bool TFrmCommInst::makeTargetFolder(InstallLog &log)
{
    // The log lives in the install folder: the folders on the way to it are
    // noted as soon as it exists.
    QStringList made;
    const bool ok = MakeFolders(FTargetDir, &made);
    bool noted = true;
    for (const QString &folder : qAsConst(made))
        noted = noted && log.done(InstallLog::Kind::Folder, folder);
    if (ok && noted && QFileInfo(FTargetDir).isWritable())
        return true;
    for (auto folder = made.crbegin(); folder != made.crend(); ++folder)
        QDir().rmdir(*folder);
    installFailed(tr("无法写入安装目录“%1”：%2，请选择其他目录")
                      .arg(QDir::toNativeSeparators(FTargetDir),
                           WriteProblem(FTargetDir, 0, tr("没有写入权限"))),
                  AfterFailure::Retry);
    return false;
}

void TFrmCommInst::payloadDownloaded(bool saved)
{
    const Next next = std::move(FAfterDownload);
    if (!saved) {
        payloadUnusable();
        return;
    }
    // Code fetched over plain HTTP runs once installed: an archive the build
    // does not name is treated as a failed download.
    RunInBackground(
        this,
        [zipPath = FZipPath]() {
            if (isTrustedDownload(zipPath))
                return true;
            QFile::remove(zipPath);
            return false;
        },
        [this, next](bool trusted) {
            if (trusted)
                next();
            else
                payloadUnusable();
        });
}

void TFrmCommInst::payloadUnusable()
{
    installFailed(tr(kInstallFailed), AfterFailure::Quit);
    openProductPage();
    endRun();
}

void TFrmCommInst::extractPayload(const Next &next)
{
    struct Extraction {
        InstallLog log;
        bool ok = false;
        QString error;
        bool damaged = false;
    };
    RunInBackground(
        this,
        [form = QPointer<TFrmCommInst>(this), zipPath = FZipPath, folder = FTargetDir,
         password = ArchivePassword(), log = *FLog, softId = FConfigFile->SoftId]() {
            // The bar moves on the window's thread, while the window lives.
            const auto progress = [form](int percent) {
                QMetaObject::invokeMethod(
                    qApp,
                    [form, percent]() {
                        if (form)
                            form->UnzipProgress(percent);
                    },
                    Qt::QueuedConnection);
            };
            InstallTransaction transaction(log, {folder, softId, {}});
            auto extraction =
                std::make_unique<ExtractArchiveOperation>(zipPath, folder, password, progress);
            ExtractArchiveOperation *archive = extraction.get();
            InstallTransaction::Operations steps;
            steps.push_back(std::move(extraction));
            const bool ok = transaction.perform(steps);
            return Extraction{transaction.log(), ok, transaction.errorString(),
                              archive->failure() == UnzipReport::Archive};
        },
        [this, next](const Extraction &done) {
            *FLog = done.log;
            if (!done.ok) {
                installFailed(done.error, done.damaged ? AfterFailure::Quit : AfterFailure::Retry);
                rollBack([this]() { endRun(); });
                return;
            }
            ui->lblWaitingInfo->setText(tr("正在写入注册信息..."));
            next();
        });
}

void TFrmCommInst::installFailed(const QString &text, AfterFailure after)
{
    FExitCode = 1;
    ShowMsgBox(text);
    if (FbAutoInst || after == AfterFailure::Quit) {
        FShowMainForm = false;
        hide();
        FQuitAfterRun = true;
        return;
    }
    // The page says what went wrong and leads back to the first page.
    ui->lblDesInstalling->setText(tr("安装未完成"));
    ui->lblWaitingInfo->setText(text);
    ui->lblWaitingInfo->setToolTip(text);
    ui->btnRetry->show();
    ui->btnRetry->setFocus(Qt::OtherFocusReason);
    fitToText(ui->lblWaitingInfo);
}

void TFrmCommInst::btnInstallExitClick()
{
    // In its own folder, as its menu entry starts it: it finds its font and
    // picture there.
    RunAsShellUser(MainProgFullPath(), false, true, false, FTargetDir);
    if (!FConfigFile->OpenWebsiteAfterInstall.isEmpty()) {
        QString page = ReplaceText(FConfigFile->OpenWebsiteAfterInstall,
                                   QStringLiteral("[Version]"), FConfigFile->Version, false);
        page = ReplaceText(page, QStringLiteral("[from]"), FConfigFile->FromSource, false);
        OpenInShell(page);
    }
    close();
}

void TFrmCommInst::idhtp1WorkBegin(qint64 workCountMax)
{
    FTmpWorkCountMax = workCountMax;
}

void TFrmCommInst::idhtp1Work(qint64 workCount)
{
    // Without a length from the server the bar stays where the download began.
    if (FTmpWorkCountMax > 0)
        ui->pbProgress->setValue(20 + static_cast<int>((workCount * 100 / FTmpWorkCountMax) * 0.5));
}

void TFrmCommInst::UnzipProgress(int percent)
{
    ui->pbProgress->setValue(70 + static_cast<int>(percent * 0.2));
}
