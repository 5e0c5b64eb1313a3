#include "flow/productrun.h"

#include "core/background.h"
#include "core/folderlock.h"
#include "core/messageroutines.h"
#include "core/processroutines.h"
#include "core/recorderoutput.h"
#include "core/shellroutines.h"
#include "core/tconfigfile.h"
#include "forms/tfrmconfirmbox.h"
#include "forms/tfrmmsgbox.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

ProductRun::ProductRun(RunPages &pages, TConfigFile &config, TAPI &api, bool unattended,
                       QObject *parent)
    : QObject(parent), m_pages(pages), m_config(config), m_api(api), m_unattended(unattended),
      m_steps(this)
{
}

ProductRun::~ProductRun() = default;

void ProductRun::takeCloseAway(bool hide)
{
    m_busy = true;
    m_hideClose = hide;
    m_pages.showCloseButton(false, hide);
}

void ProductRun::lockTargetFolder(const Next &next, QDeadlineTimer deadline)
{
    constexpr int kRetryMs = 50;
    if (m_lock->tryLock()) {
        next();
        return;
    }
    if (m_lock->heldByAnother() && !deadline.hasExpired()) {
        QTimer::singleShot(kRetryMs, this,
                           [this, next, deadline]() { lockTargetFolder(next, deadline); });
        return;
    }
    lockRefused(tr("另一个安装程序正在安装或卸载“%1”，请等它结束后再试。")
                    .arg(QDir::toNativeSeparators(m_targetDir)));
    endRun();
}

void ProductRun::lockRefused(const QString &text)
{
    ShowMsgBox(text);
}

void ProductRun::endRun()
{
    if (m_busy) {
        m_busy = false;
        m_pages.showCloseButton(true, m_hideClose);
    }
    m_lock.reset();
    if (m_quitAfterRun)
        m_pages.endProgram();
    if (m_unattended)
        m_pages.closeWindow();
}

bool ProductRun::mayEndRecorder(const QString &action)
{
    if (m_unattended || !IsProgramRunningIn(m_targetDir, m_config.MainProg))
        return true;
    return ShowConfirm(tr("录屏软件正在运行。%1前需要关闭它，正在进行的录像会先保存。"
                          "是否关闭录屏软件并继续？")
                           .arg(action),
                       true);
}

void ProductRun::endRecorder(const Next &next)
{
    // Joining a long recording's pieces takes a while; one that has not
    // ended by then is ended at once, and its pieces are offered at its
    // next start.
    constexpr int kSaveMs = 120 * 1000;
    m_pages.showRecorderNote(QString());
    if (!IsProgramRunningIn(m_targetDir, m_config.MainProg)) {
        next();
        return;
    }
    const RecorderOutput output(m_config.MainProg);
    const QHash<QString, QDateTime> before = output.videos();
    RunInBackground(
        this,
        [folder = m_targetDir, program = m_config.MainProg]() {
            return EndProgramsIn(folder, program, kSaveMs);
        },
        [this, next, output, before](bool) {
            tellRecorderEnded(output.savedSince(before), output);
            next();
        });
}

void ProductRun::tellRecorderEnded(const QStringList &saved, const RecorderOutput &output)
{
    QString text = tr("录屏软件已关闭。");
    if (!saved.isEmpty())
        text = tr("录屏软件已关闭，正在进行的录像已保存为“%1”。")
                   .arg(QDir::toNativeSeparators(saved.join(tr("”、“"))));
    else if (output.hasUnsavedSegments())
        text = tr("录屏软件已关闭，未保存完的录像留在“%1”中，下次启动录屏软件时可以保存。")
                   .arg(QDir::toNativeSeparators(output.folder() + QStringLiteral("/TVX_TEMP")));
    m_pages.showRecorderNote(text);
    if (m_unattended)
        WriteUnattendedLine(text);
}

StepRunner::Step ProductRun::runProgress(int from, int to, int pauseMs)
{
    // Nobody watches the bar of an unattended install: it only jumps.
    const int pause = m_unattended ? 0 : pauseMs;
    return
        [this, from, to, pause](const Next &next) { m_pages.runProgress(from, to, pause, next); };
}

QString ProductRun::mainProgFullPath() const
{
    return m_targetDir + m_config.MainProgPath + m_config.MainProg;
}

InstallOperation::Scope ProductRun::undoScope() const
{
    const QString main = mainProgFullPath();
    return {m_targetDir,
            m_config.SoftId,
            {QFileInfo(DesktopShortcutPath(main, m_config.ShortcutName)).path(),
             QFileInfo(StartMenuShortcutPath(main, m_config.ProgramDirName, m_config.ShortcutName))
                 .path()}};
}
