#pragma once

#include <QTimer>
#include <QWidget>
#include <memory>

class FormDragger;
class HttpDownload;
class TAPI;
class TConfigFile;

namespace Ui
{
class TFrmCommInst;
}

// The installer's one window and its whole control flow. Started under the
// file name "unin.exe" it is the uninstaller of the folder it lies in; under
// any other name it installs the product it carries.
class TFrmCommInst : public QWidget
{
    Q_OBJECT
public:
    explicit TFrmCommInst(QWidget *parent = nullptr);
    ~TFrmCommInst() override;

    // False when the window must stay hidden: the unattended install, or a
    // start-up that already ended the program.
    bool showMainForm() const { return FShowMainForm; }

signals:
    // The program is to end once the running handler has returned (the
    // window closed, or a failure that cannot go on).
    void quitRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_btnInstall_clicked() { btnInstallClick(); }
    void on_btnChangeInstall_clicked() { btnChangeInstallClick(); }
    void on_btnInstallExit_clicked() { btnInstallExitClick(); }
    void on_btnUninstall_clicked() { btnUninstallClick(); }
    void on_btnUninExit_clicked() { btnUninExitClick(); }
    void on_pbProgress_valueChanged(int value) { pbProgressChange(value); }

private:
    void FormCreate();
    void loadPictures();
    void showBannerTexts();
    void imgbtnCloseClick();
    void ToggleCustomInstall();
    void btnChangeInstallClick();
    void tmrAutoInstTimer();
    void pbProgressChange(int value);
    void lblMinimizeClick();

    // Install role.
    void btnInstallClick();
    bool fetchDownloadInfo(QString &url, QString &frameworkUrl);
    bool preparePayload(const QString &url, const QString &zipPath);
    bool isTrustedDownload(const QString &zipPath) const;
    void RegisterInstallation();
    void btnInstallExitClick();
    bool DownloadToFile(const QString &url, const QString &path);
    void idhtp1WorkBegin(qint64 workCountMax);
    void idhtp1Work(qint64 workCount);
    void UnzipProgress(int percent);

    // Uninstall role.
    void btnUninstallClick();
    bool isProductFolder() const;
    void RemoveInstallation();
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
        QMetaObject::invokeMethod(this, &TFrmCommInst::quitRequested, Qt::QueuedConnection);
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
    bool FUninstallRole = false;
    QTimer tmrAutoInst;
    FormDragger *FDragger = nullptr;
    HttpDownload *idhtp1 = nullptr;
};
