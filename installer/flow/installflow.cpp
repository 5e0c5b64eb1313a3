#include "flow/installflow.h"

#include "core/background.h"
#include "core/buildsettings.h"
#include "core/extractarchiveoperation.h"
#include "core/fileroutines.h"
#include "core/folderlock.h"
#include "core/installfolderoperation.h"
#include "core/installlog.h"
#include "core/installtransaction.h"
#include "core/messageroutines.h"
#include "core/processroutines.h"
#include "core/productregistration.h"
#include "core/recordercheck.h"
#include "core/registryroutines.h"
#include "core/shellroutines.h"
#include "core/stringroutines.h"
#include "core/tapi.h"
#include "core/tconfigfile.h"
#include "core/unzip.h"
#include "flow/payloadfetch.h"
#include "flow/targetfoldercheck.h"
#include "forms/tfrmconfirmbox.h"
#include "forms/tfrmdownframework.h"
#include "forms/tfrmmsgbox.h"

#include <QDir>
#include <QPointer>

namespace
{

const QString kHttpsRefused = QStringLiteral("https not supported! ");
constexpr qint64 kMinimumFreeMB = 100;

} // namespace

InstallFlow::InstallFlow(RunPages &pages, TConfigFile &config, TAPI &api, bool unattended,
                         QObject *parent)
    : ProductRun(pages, config, api, unattended, parent), m_payload(new PayloadFetch(this))
{
}

InstallFlow::~InstallFlow() = default;

void InstallFlow::start(const QString &folder)
{
    // Unattended, the later of two installs waits for the earlier one.
    constexpr int kUnattendedWaitMs = 10 * 60 * 1000;
    m_targetDir = folder;
    m_lock = std::make_unique<FolderLock>(m_targetDir);
    const QDeadlineTimer lockDeadline(m_unattended ? kUnattendedWaitMs : 0);
    m_steps.run({
        [this, lockDeadline](const Next &next) { lockTargetFolder(next, lockDeadline); },
        [this](const Next &next) { confirmInstall(next); },
        [this](const Next &next) { showInstallProgress(next); },
        runProgress(0, 20, 10),
        [this](const Next &next) { fetchDownloadInfo(next); },
        [this](const Next &next) { checkEnvironment(next); },
        [this](const Next &next) { fetchPayload(next); },
        [this](const Next &next) { prepareTargetFolder(next); },
        [this](const Next &next) { closeRecorder(next); },
        [this](const Next &next) { extractPayload(next); },
        [this](const Next &next) { registerInstallation(next); },
        [this](const Next &next) { checkInstalledRecorder(next); },
        // Reported only once the product is in place.
        [this](const Next &next) { m_api.ReportInstall(m_config.Version, this, next); },
        runProgress(90, 100, 5),
        m_steps.pause(m_unattended ? 0 : 500),
        [this](const Next &) {
            m_pages.showPage(RunPages::Page::Installed);
            endRun();
        },
    });
}

void InstallFlow::confirmInstall(const Next &next)
{
    if (!confirmTargetFolder() || !mayEndRecorder(tr("安装"))) {
        endRun();
        return;
    }
    next();
}

// Nothing is written into a folder before the user has heard what is in
// it: files of the product's names that are the user's are never replaced
// (another folder is offered instead), and other files are named and left
// alone.
bool InstallFlow::confirmTargetFolder()
{
    const TargetFolderCheck check(productFileNames());
    for (;;) {
        const QStringList inTheWay = check.userFilesInTheWay(m_targetDir);
        if (inTheWay.isEmpty())
            break;
        const QString other = TargetFolderCheck::freeFolderBeside(m_targetDir);
        if (!ShowConfirm(tr("安装目录“%1”中已有与本软件文件同名的文件（%2），它们不是本软件安装的，"
                            "安装到此目录会覆盖它们。是否改为安装到“%3”？")
                             .arg(QDir::toNativeSeparators(m_targetDir),
                                  TargetFolderCheck::shownNames(inTheWay),
                                  QDir::toNativeSeparators(other)))) {
            if (m_unattended)
                installFailed(tr("安装目录“%1”中有不是本软件安装的同名文件，未做任何改动")
                                  .arg(QDir::toNativeSeparators(m_targetDir)),
                              AfterFailure::Quit);
            return false;
        }
        m_targetDir = other;
        m_pages.showTargetFolder(QDir::toNativeSeparators(other));
        m_lock = std::make_unique<FolderLock>(m_targetDir);
        if (!m_lock->tryLock()) {
            ShowMsgBox(tr("另一个安装程序正在安装或卸载“%1”，请等它结束后再试。")
                           .arg(QDir::toNativeSeparators(m_targetDir)));
            return false;
        }
    }

    const QStringList foreign = check.otherEntries(m_targetDir);
    if (foreign.isEmpty() || m_unattended)
        return true;
    return ShowConfirm(
        tr("安装目录“%1”中已有其他文件（%2）。安装不会改动它们，"
           "卸载时也会保留。是否继续安装到此目录？")
            .arg(QDir::toNativeSeparators(m_targetDir), TargetFolderCheck::shownNames(foreign)));
}

void InstallFlow::showInstallProgress(const Next &next)
{
    takeCloseAway(true);
    m_downloadUrl.clear();
    m_offeredVersion.clear();
    m_frameworkUrl.clear();
    m_pages.showPage(RunPages::Page::Installing);
    m_pages.showStatus(tr("正在读取安装包信息..."));
    next();
}

// Where the product and the framework can be fetched and which version is
// current. A build that fetches the product asks whether to try again when
// no address came, whatever the reason (no answer, an error, a garbled or
// empty one), a few times at most.
void InstallFlow::fetchDownloadInfo(const Next &next, int attempt)
{
    constexpr int kRetries = 3;
    m_pages.showStatus(tr("联网检查配置信息..."));
    m_api.GetSoftDownloadInfo(this, [this, next, attempt](bool found, const QString &url,
                                                          const QString &ver,
                                                          const QString &frameworkUrl) {
        if (found) {
            m_downloadUrl = url;
            m_offeredVersion = ver;
            m_frameworkUrl = frameworkUrl;
        }
        // A build that carries the product needs no download address.
        if (PayloadFetch::carried() || !m_downloadUrl.isEmpty()) {
            next();
            return;
        }
        // Unattended, nobody can answer the question: the install fails at once.
        if (!m_unattended && attempt < kRetries &&
            AskYesNo(m_pages.owner(), tr("警告"), tr("网络连接异常，是否尝试重连？"))) {
            fetchDownloadInfo(next, attempt + 1);
            return;
        }
        payloadUnusable();
    });
}

void InstallFlow::checkEnvironment(const Next &next)
{
    // The version a build that carries the product installs is its own.
    if (!PayloadFetch::carried()) {
        if (ContainsText(QStringLiteral("https://"), m_downloadUrl)) {
            installFailed(kHttpsRefused + m_downloadUrl, AfterFailure::Retry);
            endRun();
            return;
        }
        m_config.Version = m_offeredVersion;
    }

    m_pages.showStatus(tr("正在检测安装环境..."));
    if (!checkFramework(m_frameworkUrl)) {
        endRun();
        return;
    }

    m_pages.showStatus(tr("开始安装..."));
    next();
}

// The framework the product needs, fetched and started when it is missing.
// False when the install has to stop.
bool InstallFlow::checkFramework(const QString &frameworkUrl)
{
    if (!m_config.DotNetCheck || IsDotNetInstalled(m_config.DotNetVerRequired))
        return true;
    if (ContainsText(QStringLiteral("https://"), frameworkUrl)) {
        installFailed(kHttpsRefused + frameworkUrl, AfterFailure::Retry);
        return false;
    }
    if (m_unattended) {
        // Its installer needs a person.
        installFailed(tr("缺少运行所需的.NetFramework组件，无法无人值守安装"), AfterFailure::Quit);
        return false;
    }
    TFrmDownFramework framework(frameworkUrl);
    framework.exec();
    return true;
}

// The product's archive into the run's work folder; the bar shows the
// download between 20 and 70.
void InstallFlow::fetchPayload(const Next &next)
{
    m_payload->prepare(
        m_config.SoftId, m_downloadUrl,
        [this](int percent) { m_pages.showProgress(20 + static_cast<int>(percent * 0.5)); },
        [this, next](const QString &failure, bool unusable) {
            if (failure.isEmpty())
                next();
            else if (unusable)
                payloadUnusable();
            else {
                installFailed(failure, AfterFailure::Retry);
                endRun();
            }
        });
}

void InstallFlow::payloadUnusable()
{
    installFailed(PayloadFetch::unavailableText(), AfterFailure::Quit);
    openProductPage();
    endRun();
}

void InstallFlow::openProductPage()
{
    if (!m_unattended)
        OpenInShell(m_config.ProductURL);
}

void InstallFlow::prepareTargetFolder(const Next &next)
{
    m_earlierLog = std::make_unique<InstallLog>(m_targetDir);
    m_earlierLog->load();
    m_log = std::make_unique<InstallLog>(m_targetDir);
    m_log->load();
    if (!makeTargetFolder(*m_log)) {
        endRun();
        return;
    }
    qint64 freeMB = 0;
    if (GetDiskFreeMB(m_targetDir, freeMB) && freeMB < kMinimumFreeMB) {
        rollBack([this]() {
            installFailed(tr("当前分区空间不足，剩余空间小于100M! 请重新选择另一分区安装"),
                          AfterFailure::Retry);
            endRun();
        });
        return;
    }
    next();
}

bool InstallFlow::makeTargetFolder(InstallLog &log)
{
    InstallFolderOperation folder(m_targetDir);
    if (folder.perform(log) && QFileInfo(m_targetDir).isWritable())
        return true;
    folder.undo();
    installFailed(tr("无法写入安装目录“%1”：%2，请选择其他目录")
                      .arg(QDir::toNativeSeparators(m_targetDir),
                           WriteProblem(m_targetDir, 0, tr("没有写入权限"))),
                  AfterFailure::Retry);
    return false;
}

// Only the recorder that runs from this folder has to go, as a closed
// program goes, so that its recording is kept.
void InstallFlow::closeRecorder(const Next &next)
{
    if (IsProgramRunningIn(m_targetDir, m_config.MainProg))
        m_pages.showStatus(tr("正在关闭录屏软件并保存录像..."));
    endRecorder(next);
}

void InstallFlow::extractPayload(const Next &next)
{
    struct Extraction {
        InstallLog log;
        bool ok = false;
        QString error;
        bool damaged = false;
    };
    RunInBackground(
        this,
        [flow = QPointer<InstallFlow>(this), zipPath = m_payload->zipPath(), folder = m_targetDir,
         password = ArchivePassword(), log = *m_log, softId = m_config.SoftId]() {
            // The bar moves on the window's thread, while the run lives.
            const auto progress = [flow](int percent) {
                QMetaObject::invokeMethod(
                    qApp,
                    [flow, percent]() {
                        if (flow)
                            flow->m_pages.showProgress(70 + static_cast<int>(percent * 0.2));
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
            *m_log = done.log;
            if (!done.ok) {
                installFailed(done.error, done.damaged ? AfterFailure::Quit : AfterFailure::Retry);
                rollBack([this]() { endRun(); });
                return;
            }
            m_pages.showStatus(tr("正在写入注册信息..."));
            next();
        });
}

// The product's menu and desktop entries, the uninstaller, the uninstall
// entry and the sound source, in the background. The install stops (the
// failure told and undone) when one of them cannot be made.
void InstallFlow::registerInstallation(const Next &next)
{
    const ProductRegistration::Plan plan{m_config,
                                         m_targetDir,
                                         GetExePath(),
                                         m_targetDir + QLatin1Char('/') + uninstallerName(),
                                         uninstallShortcutName(),
                                         iconPath(),
                                         mainProgFullPath(),
                                         GetExeDir() + QStringLiteral("config.dat")};
    struct Registration {
        InstallLog log;
        bool ok = false;
        QString error;
    };
    RunInBackground(
        this,
        [plan, log = *m_log]() {
            InstallLog made = log;
            ProductRegistration registration(plan);
            const bool ok = registration.perform(made);
            return Registration{made, ok, registration.errorString()};
        },
        [this, next](const Registration &done) {
            *m_log = done.log;
            if (!done.ok) {
                installFailed(done.error, AfterFailure::Retry);
                rollBack([this]() { endRun(); });
                return;
            }
            for (const QString &bat : {m_config.AfterInstBat1, m_config.AfterInstBat2}) {
                if (!bat.isEmpty())
                    ShellOpenFile(m_targetDir + QLatin1Char('/') + bat);
            }
            next();
        });
}

// The installed recorder must run here (its libraries, its plugins, its
// ffmpeg): an install that cannot is undone and says what is missing.
void InstallFlow::checkInstalledRecorder(const Next &next)
{
    m_pages.showStatus(tr("正在检查录屏软件能否运行..."));
    auto *check = new RecorderCheck(mainProgFullPath(), 60000, this);
    connect(check, &RecorderCheck::finished, this, [this, check, next](const QString &missing) {
        check->deleteLater();
        if (missing.isEmpty()) {
            commit(next);
            return;
        }
        installFailed(tr("录屏软件无法在本系统上运行（%1），安装已撤销。").arg(missing),
                      AfterFailure::Retry);
        rollBack([this]() { endRun(); });
    });
    check->start();
}

// What this run made goes again; what an earlier install made stays, with
// its log, and what the run replaced of it comes back.
void InstallFlow::rollBack(const std::function<void()> &then)
{
    RunInBackground(
        this,
        [log = *m_log, earlier = *m_earlierLog, scope = undoScope()]() {
            InstallTransaction transaction(log, scope);
            transaction.undo(earlier.items());
            if (!earlier.items().isEmpty())
                transaction.log().save();
            return true;
        },
        [then](bool) { then(); });
}

// The install is complete: what it kept aside of an earlier one goes.
void InstallFlow::commit(const Next &next)
{
    RunInBackground(
        this,
        [log = *m_log, scope = undoScope()]() {
            InstallTransaction transaction(log, scope);
            transaction.commit();
            return transaction.log();
        },
        [this, next](const InstallLog &log) {
            *m_log = log;
            next();
        });
}

// The uninstaller's menu entry says which program it removes.
QString InstallFlow::uninstallShortcutName() const
{
    return QStringLiteral("卸载") + m_config.ShortcutName;
}

// The product's picture for its menu entries, installed beside it.
QString InstallFlow::iconPath() const
{
    return m_targetDir + QStringLiteral("/logo.png");
}

QStringList InstallFlow::productFileNames() const
{
    QStringList names = {uninstallerName(), QFileInfo(iconPath()).fileName(),
                         QStringLiteral("config.dat"), InstallLog::fileName()};
    for (const QString &name : TargetFolderCheck::carriedEntryNames()) {
        if (!name.endsWith(QLatin1Char('/')))
            names << QDir::cleanPath(name);
    }
    return names;
}

void InstallFlow::installFailed(const QString &text, AfterFailure after)
{
    m_pages.setExitCode(1);
    ShowMsgBox(text);
    if (m_unattended || after == AfterFailure::Quit) {
        m_pages.hideForGood();
        m_quitAfterRun = true;
        return;
    }
    // The page says what went wrong and leads back to the first page.
    m_pages.showFailure(text);
}

void InstallFlow::lockRefused(const QString &text)
{
    if (m_unattended)
        installFailed(text, AfterFailure::Quit);
    else
        ProductRun::lockRefused(text);
}

void InstallFlow::endRun()
{
    m_payload->release();
    m_earlierLog.reset();
    m_log.reset();
    ProductRun::endRun();
}

void InstallFlow::startInstalled()
{
    // In its own folder, as its menu entry starts it: it finds its font and
    // picture there.
    RunAsShellUser(mainProgFullPath(), false, true, false, m_targetDir);
    if (!m_config.OpenWebsiteAfterInstall.isEmpty()) {
        QString page = ReplaceText(m_config.OpenWebsiteAfterInstall, QStringLiteral("[Version]"),
                                   m_config.Version, false);
        page = ReplaceText(page, QStringLiteral("[from]"), m_config.FromSource, false);
        OpenInShell(page);
    }
}
