#pragma once

#include "flow/runpages.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <memory>

class FormDragger;
class InstallFlow;
class PageFit;
class ProductRun;
class QAbstractButton;
class QLabel;
class TAPI;
class TConfigFile;
class UninstallFlow;

namespace Ui
{
class TFrmCommInst;
}

// The installer's one window. Started under the file name "unin.exe" it is
// the uninstaller of the folder it lies in; under any other name it
// installs the product it carries. arguments is the command line, the
// program's name first. The window shows the pages and hands the user's
// clicks to the run of its role, which decides what follows.
class TFrmCommInst : public QWidget, private RunPages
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
    void btnInstallClick();
    void btnRetryClick();
    void btnInstallExitClick();
    void btnUninstallClick();
    void btnUninExitClick();
    QString GetFromSource() const;

    // What a run shows.
    void showPage(Page page) override;
    void showStatus(const QString &text) override;
    void showProgress(int value) override;
    void runProgress(int from, int to, int pauseMs, std::function<void()> then) override;
    void showFailure(const QString &text) override;
    void showRecorderNote(const QString &text) override;
    void showKept(const QString &text, const QString &names) override;
    void showTargetFolder(const QString &folder) override;
    void showCloseButton(bool shown, bool hide) override;
    void hideForGood() override;
    void closeWindow() override { close(); }
    void setExitCode(int exitCode) override { FExitCode = exitCode; }
    void endProgram() override { postQuit(); }
    QWidget *owner() override { return this; }
    // A note of the page, shown with text or hidden when it is empty.
    void showNote(QLabel *label, const QString &text);

    // The button Return presses on the shown page (nullptr when none).
    QAbstractButton *defaultButton() const;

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
    // The run of the window's role; the other stays empty.
    std::unique_ptr<InstallFlow> FInstall;
    std::unique_ptr<UninstallFlow> FUninstall;
    // The one of the two there is.
    ProductRun *FRun = nullptr;
    bool FImgDown = false;
    bool FbAutoInst = false;
    bool FShowMainForm = true;
    std::unique_ptr<PageFit> FPageFit;
    bool FUninstallRole = false;
    int FExitCode = 0;
    QTimer tmrAutoInst;
    FormDragger *FDragger = nullptr;
};
