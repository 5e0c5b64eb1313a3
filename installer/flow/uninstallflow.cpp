#include "flow/uninstallflow.h"

#include "core/background.h"
#include "core/folderlock.h"
#include "core/installlog.h"
#include "core/installtransaction.h"
#include "core/recorderoutput.h"
#include "core/registryroutines.h"
#include "core/selfdelete.h"
#include "core/shellroutines.h"
#include "core/stringroutines.h"
#include "core/tapi.h"
#include "core/tconfigfile.h"
#include "core/uninstallentryoperation.h"
#include "forms/tfrmmsgbox.h"

#include <QDir>
#include <QFileInfo>

UninstallFlow::UninstallFlow(RunPages &pages, TConfigFile &config, TAPI &api, QObject *parent)
    : ProductRun(pages, config, api, false, parent)
{
}

void UninstallFlow::start(const QString &folder)
{
    takeCloseAway(false);
    m_targetDir = folder;
    while (m_targetDir.size() > 1 && m_targetDir.endsWith(QLatin1Char('/')))
        m_targetDir.chop(1);

    // An uninstaller copied somewhere else would empty a folder that is not
    // the product's: nothing is removed then.
    if (!isProductFolder()) {
        ShowMsgBox(tr("当前目录不是本软件的安装目录，未删除任何文件！"));
        endRun();
        return;
    }

    m_lock = std::make_unique<FolderLock>(m_targetDir);
    m_steps.run({
        [this](const Next &next) { lockTargetFolder(next, QDeadlineTimer(0)); },
        [this](const Next &next) {
            if (!mayEndRecorder(tr("卸载"))) {
                endRun();
                return;
            }
            m_pages.showPage(RunPages::Page::Removing);
            next();
        },
        m_steps.pause(200),
        runProgress(0, 30, 3),
        m_steps.pause(200),
        [this](const Next &next) { reportUninstall(next); },
        [this](const Next &next) { endRecorder(next); },
        [this](const Next &next) { removeInstallation(next); },
        runProgress(31, 80, 3),
        m_steps.pause(200),
        runProgress(80, 100, 5),
        m_steps.pause(200),
        [this](const Next &) {
            m_pages.showPage(RunPages::Page::Removed);
            endRun();
        },
    });
}

// Only a folder that holds a log of ours is an install folder: nothing else
// there is known to be the product's.
bool UninstallFlow::isProductFolder() const
{
    InstallLog log(m_targetDir);
    return log.load();
}

// The service hears of it while the uninstall entry is this copy's (another
// copy's uninstaller leaves the entry alone).
void UninstallFlow::reportUninstall(const Next &next)
{
    const QString version = UninstallEntryOperation::namesFolder(m_config.SoftId, m_targetDir)
                                ? ReadInstalledVersion(m_config.SoftId)
                                : QString();
    if (version.isEmpty()) {
        next();
        return;
    }
    m_api.ReportUninstall(version, this, next);
}

void UninstallFlow::removeInstallation(const Next &next)
{
    InstallLog log(m_targetDir);
    log.load();
    struct Removal {
        QStringList foldersAfterExit;
        QStringList kept;
    };
    RunInBackground(
        this,
        [log, scope = undoScope(), mainProg = m_config.MainProg, targetDir = m_targetDir]() {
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
            m_foldersAfterExit = removal.foldersAfterExit;
            m_removed = true;
            showKept(removal.kept);
            next();
        });
}

void UninstallFlow::showKept(const QStringList &kept)
{
    if (kept.isEmpty()) {
        m_pages.showKept(QString(), QString());
        return;
    }
    const QString names = kept.mid(0, 3).join(tr("、")) +
                          (kept.size() > 3 ? tr(" 等%1项").arg(kept.size()) : QString());
    m_pages.showKept(tr("不是安装时写入的文件已保留在“%1”：%2")
                         .arg(QDir::toNativeSeparators(m_targetDir), names),
                     kept.join(QLatin1Char('\n')));
}

void UninstallFlow::openFarewellPage()
{
    if (!m_config.OpenWebsiteAfterUninstall.isEmpty())
        OpenInShell(ReplaceText(m_config.OpenWebsiteAfterUninstall, QStringLiteral("[Version]"),
                                m_config.Version, false));
}

void UninstallFlow::removeUninstallerAfterExit()
{
    if (!m_removed)
        return;
    m_removed = false;
    DeleteSelf(m_foldersAfterExit, {InstallLog(m_targetDir).filePath()});
}
