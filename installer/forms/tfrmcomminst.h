#pragma once

#include "core/installoperation.h"
#include "forms/steprunner.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <memory>

class CloseButtonAway;
class FolderLock;
class FormDragger;
class HttpDownload;
class InstallLog;
class QAbstractButton;
class QLabel;
class RecorderOutput;
class TAPI;
class TConfigFile;
class WorkFolder;
struct UnzipReport;

namespace Ui
{
class TFrmCommInst;
}

// The installer's one window and its whole control flow. Started under the
// file name "unin.exe" it is the uninstaller of the folder it lies in; under
// any other name it installs the product it carries. arguments is the
// command line, the program's name first. An install or uninstall is a run
// of steps that wait for the network, child processes and file work beside
// the event loop, so the window never freezes.
class TFrmCommInst : public QWidget
{
    Q_OBJECT
public:
    explicit TFrmCommInst(const QStringList &arguments = QCoreApplication::arguments(),
                          QWidget *parent = nullptr);
    ~TFrmCommInst() override;

    // False when the window must stay hidden: the unattended install, or a
    // start-up that already ended the program.
    bool showMainForm() const { return FShowMainForm; }

signals:
    // The program is to end once the running handler has returned (the
    // window closed, or a failure that cannot go on), with exitCode: 0 after
    // an install or uninstall that did not fail, 1 after a failure, 2 for a
    // command line the program does not take.
    void quitRequested(int exitCode);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_btnInstall_clicked() { btnInstallClick(); }
    void on_btnChangeInstall_clicked() { btnChangeInstallClick(); }
    void on_btnInstallExit_clicked() { btnInstallExitClick(); }
    void on_btnUninstall_clicked() { btnUninstallClick(); }
    void on_btnUninExit_clicked() { btnUninExitClick(); }
    void on_btnRetry_clicked() { btnRetryClick(); }
    void on_pbProgress_valueChanged(int value) { pbProgressChange(value); }

private:
    void FormCreate(const QStringList &arguments);
    // Ends start-up with a message and a failed exit.
    void startFailed(const QString &text);
    void loadPictures();
    void showBannerTexts();
    void imgbtnCloseClick();
    void ToggleCustomInstall();
    void btnChangeInstallClick();
    void tmrAutoInstTimer();
    void pbProgressChange(int value);
    void lblMinimizeClick();

    // Install role. Each step of the run calls next when the install goes
    // on; one that stops it has said why and ended the run.
    using Next = StepRunner::Next;
    enum class AfterFailure { Quit, Retry };
    void btnInstallClick();
    void showInstallProgress(const Next &next);
    void confirmInstall(const Next &next);
    void btnRetryClick();
    bool confirmTargetFolder();
    QStringList productFileNames() const;
    QStringList userFilesInTheWay(const QString &folder) const;
    static QString freeFolderBeside(const QString &folder);
    bool carriesPayload() const;
    // The entries of the archive this program carries (none for a build
    // without).
    QStringList payloadEntryNames() const;
    // Asks the service where the product and the framework can be fetched;
    // attempt counts the requests the user asked to repeat.
    void fetchDownloadInfo(const Next &next, int attempt = 0);
    void checkEnvironment(const Next &next);
    bool checkFramework(const QString &frameworkUrl);
    void makeWorkFolder(const Next &next);
    void preparePayload(const Next &next);
    void payloadDownloaded(bool saved);
    void payloadUnusable();
    void openProductPage();
    void prepareTargetFolder(const Next &next);
    bool makeTargetFolder(InstallLog &log);
    void closeRecorderForInstall(const Next &next);
    void extractPayload(const Next &next);
    void RegisterInstallation(const Next &next);
    void checkInstalledRecorder(const Next &next);
    void reportInstall(const Next &next);
    // Undoes what the run's log holds beyond the earlier install's items,
    // then calls then.
    void rollBack(const std::function<void()> &then);
    // Tells why the install stops: a box and then the end of the program or
    // the failure on the progress page with a way back; unattended, a line
    // on the error output and a failed exit.
    void installFailed(const QString &text, AfterFailure after);
    QString iconPath() const;
    // Where undoing this folder's install may act.
    InstallOperation::Scope undoScope() const;
    QString uninstallShortcutName() const;
    void btnInstallExitClick();
    void idhtp1WorkBegin(qint64 workCountMax);
    void idhtp1Work(qint64 workCount);
    void UnzipProgress(int percent);

    // A recorder running from the install folder: the user is asked before it
    // is ended (unattended it is ended without asking); false when it is to
    // keep running.
    bool mayEndRecorder();
    // Ends it, giving it the time to save its recording, says on note (and,
    // unattended, on the error output) what became of the recording and
    // goes on.
    void endRecorder(QLabel *note, const Next &next);
    // The note on what became of the recording, once the recorder has ended.
    void tellRecorderEnded(QLabel *note, const QStringList &saved, const RecorderOutput &output);
    // The same folder is installed or removed by one program at a time; the
    // user is told when another holds it, and the run ends. Unattended, the
    // run waits until deadline for the other to finish.
    void lockTargetFolder(const Next &next, QDeadlineTimer deadline);
    // What every run does at its end, whichever way it went: the close
    // button, the work folder and the lock go, and the program ends when a
    // failure or the unattended install wants it.
    void endRun();

    // Fits a message label of a page to its text: what lies below it on
    // the page moves along, and the window grows when the page needs it.
    void fitToText(QLabel *label);
    // The window as tall as the current page's content needs.
    void fitWindowToPage();
    // The button Return presses on the shown page (nullptr when none).
    QAbstractButton *defaultButton() const;

    // Uninstall role.
    void btnUninstallClick();
    bool isProductFolder() const;
    bool entryNamesThisFolder() const;
    void reportUninstall(const Next &next);
    void RemoveInstallation(const Next &next);
    // What the uninstaller left in the install folder, for the finish page.
    void showKept(const QStringList &kept);
    void btnUninExitClick();
    void removeUninstallerAfterExit();

    // The file name under which this program is the uninstaller (exact case).
    static QString uninstallerName() { return QStringLiteral("unin.exe"); }
    QString GetFromSource() const;
    QString MainProgFullPath() const;
    // The role's progress bar from one value to another, paced so that the
    // change is seen; a step of a run.
    StepRunner::Step runProgress(int from, int to, int pauseMs);
    // Like a posted quit message: handled once the running handler (or the
    // construction) is over, so main() has connected by then.
    void postQuit()
    {
        QMetaObject::invokeMethod(
            this, [this]() { emit quitRequested(FExitCode); }, Qt::QueuedConnection);
    }

    Ui::TFrmCommInst *ui;
    std::unique_ptr<TAPI> FAPI;
    std::unique_ptr<TConfigFile> FConfigFile;
    bool FImgDown = false;
    QString FTargetDir;
    qint64 FTmpWorkCountMax = 0;
    bool FbAutoInst = false;
    bool FShowMainForm = true;
    // How much taller than designed the current page's content makes the
    // window.
    int FPageGrowth = 0;
    bool FUninstallRole = false;
    int FExitCode = 0;
    // Folders the uninstaller removes once it is gone, when they are empty.
    QStringList FFoldersAfterExit;
    // The removal is over: the uninstaller goes when the program ends.
    bool FRemoved = false;
    QTimer tmrAutoInst;
    FormDragger *FDragger = nullptr;
    HttpDownload *idhtp1 = nullptr;
    StepRunner *FSteps = nullptr;
    // What a run holds until it ends.
    std::unique_ptr<FolderLock> FLock;
    std::unique_ptr<CloseButtonAway> FCloseAway;
    std::unique_ptr<WorkFolder> FWorkFolder;
    std::unique_ptr<InstallLog> FEarlierLog;
    std::unique_ptr<InstallLog> FLog;
    QString FZipPath;
    // The install's next step once the payload's download has ended.
    StepRunner::Next FAfterDownload;
    QString FDownloadUrl;
    QString FOfferedVersion;
    QString FFrameworkUrl;
    // A failure has asked for the program to end once the run is over.
    bool FQuitAfterRun = false;
};
