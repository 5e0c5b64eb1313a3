#pragma once

#include "core/installoperation.h"
#include "flow/runpages.h"
#include "flow/steprunner.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <memory>

class FolderLock;
class RecorderOutput;
class TAPI;
class TConfigFile;

// What the install and the uninstall run share: the product's folder and
// its lock, the steps paced beside the event loop, the recorder running
// from the folder, and the window's close taken away while the run must
// not be cut short.
class ProductRun : public QObject
{
    // The installer's texts are one catalogue under its window's name.
    Q_DECLARE_TR_FUNCTIONS(TFrmCommInst)
public:
    using Next = StepRunner::Next;

    ProductRun(RunPages &pages, TConfigFile &config, TAPI &api, bool unattended, QObject *parent);
    ~ProductRun() override;

    // False while a run is under way that closing the window would leave
    // half-done: the window's close is refused then, by whatever means.
    bool mayClose() const { return !m_busy; }
    QString targetDir() const { return m_targetDir; }
    // The file name under which the program is the uninstaller (exact case).
    static QString uninstallerName() { return QStringLiteral("unin.exe"); }

protected:
    // The close goes away until the run ends (the button hidden too when
    // hide).
    void takeCloseAway(bool hide);
    // The same folder is installed or removed by one program at a time; the
    // user is told when another holds it, and the run ends. Unattended, the
    // run waits until deadline for the other to finish.
    void lockTargetFolder(const Next &next, QDeadlineTimer deadline);
    virtual void lockRefused(const QString &text);
    // A recorder running from the folder: the user is asked before it is
    // ended (unattended it is ended without asking); false when it is to
    // keep running. action names the run in the question.
    bool mayEndRecorder(const QString &action);
    // Ends it, giving it the time to save its recording, says (and,
    // unattended, writes on the error output) what became of the recording
    // and goes on.
    void endRecorder(const Next &next);
    // The role's progress bar from one value to another, paced so that the
    // change is seen; a step of a run.
    StepRunner::Step runProgress(int from, int to, int pauseMs);
    QString mainProgFullPath() const;
    // Where undoing this folder's install may act.
    InstallOperation::Scope undoScope() const;
    // What every run does at its end, whichever way it went: the close comes
    // back, the lock goes, and the program ends when a failure or the
    // unattended install wants it.
    virtual void endRun();

    RunPages &m_pages;
    TConfigFile &m_config;
    TAPI &m_api;
    const bool m_unattended;
    QString m_targetDir;
    std::unique_ptr<FolderLock> m_lock;
    StepRunner m_steps;
    // A failure has asked for the program to end once the run is over.
    bool m_quitAfterRun = false;

private:
    void tellRecorderEnded(const QStringList &saved, const RecorderOutput &output);

    bool m_busy = false;
    bool m_hideClose = false;
};
