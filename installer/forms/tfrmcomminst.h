#pragma once

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <memory>

class FolderLock;
class FormDragger;
class HttpDownload;
class InstallLog;
class QLabel;
class TAPI;
class TConfigFile;

namespace Ui
{
class TFrmCommInst;
}

// The installer's one window and its whole control flow. Started under the
// file name "unin.exe" it is the uninstaller of the folder it lies in; under
// any other name it installs the product it carries. arguments is the
// command line, the program's name first.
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

    // Install role.
    enum class AfterFailure { Quit, Retry };
    void btnInstallClick();
    void btnRetryClick();
    bool confirmTargetFolder();
    bool carriesPayload() const;
    // The entries of the archive this program carries (none for a build
    // without).
    QStringList payloadEntryNames() const;
    bool fetchDownloadInfo(QString &url, QString &ver, QString &frameworkUrl);
    bool checkFramework(const QString &frameworkUrl);
    bool preparePayload(const QString &url, const QString &zipPath);
    void openProductPage();
    bool isTrustedDownload(const QString &zipPath) const;
    bool makeTargetFolder(InstallLog &log);
    bool extractPayload(const QString &zipPath, InstallLog &log);
    bool RegisterInstallation(InstallLog &log);
    bool createShortcuts(InstallLog &log);
    // Undoes what log holds beyond the earlier install's items.
    void rollBack(InstallLog &log, const InstallLog &earlier);
    // Tells why the install stops: a box and then the end of the program or
    // the failure on the progress page with a way back; unattended, a line
    // on the error output and a failed exit.
    void installFailed(const QString &text, AfterFailure after);
    QString iconPath() const;
    QString uninstallShortcutName() const;
    void btnInstallExitClick();
    bool DownloadToFile(const QString &url, const QString &path);
    void idhtp1WorkBegin(qint64 workCountMax);
    void idhtp1Work(qint64 workCount);
    void UnzipProgress(int percent);

    // A recorder running from the install folder: the user is asked before it
    // is ended (unattended it is ended without asking); false when it is to
    // keep running.
    bool mayEndRecorder();
    // Ends it, giving it the time to save its recording, and says on note
    // (and, unattended, on the error output) what became of the recording.
    void endRecorder(QLabel *note);
    // The same folder is installed or removed by one program at a time; the
    // user is told when another holds it. False when it is held.
    bool lockTargetFolder(FolderLock &lock);

    // Fits a message label of a page to its text: what lies below it on
    // the page moves along, and the window grows when the page needs it.
    void fitToText(QLabel *label);
    // The window as tall as the current page's content needs.
    void fitWindowToPage();

    // Uninstall role.
    void btnUninstallClick();
    bool isProductFolder() const;
    bool entryNamesThisFolder() const;
    void RemoveInstallation();
    void noteUnloggedInstall(InstallLog &log) const;
    void clearConfigFolder() const;
    // What the uninstaller left in the install folder, for the finish page.
    void showKept(const QStringList &kept);
    void btnUninExitClick();

    // The file name under which this program is the uninstaller (exact case).
    static QString uninstallerName() { return QStringLiteral("unin.exe"); }
    QString GetFromSource() const;
    QString MainProgFullPath() const;
    // Runs a progress bar from one value to another, pumping and pausing
    // after each step so the change is seen.
    void runProgress(int from, int to, int pauseMs);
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
    qint64 FLastTime = 0;
    bool FShowMainForm = true;
    // How much taller than designed the current page's content makes the
    // window.
    int FPageGrowth = 0;
    bool FUninstallRole = false;
    int FExitCode = 0;
    // Folders the uninstaller removes once it is gone, when they are empty.
    QStringList FFoldersAfterExit;
    QTimer tmrAutoInst;
    FormDragger *FDragger = nullptr;
    HttpDownload *idhtp1 = nullptr;
};
