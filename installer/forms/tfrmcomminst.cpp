#include "forms/tfrmcomminst.h"

#include "core/fileroutines.h"
#include "core/installererror.h"
#include "core/messageroutines.h"
#include "core/processroutines.h"
#include "core/resourceroutines.h"
#include "core/stringroutines.h"
#include "core/tapi.h"
#include "core/tconfigfile.h"
#include "flow/installflow.h"
#include "flow/uninstallflow.h"
#include "forms/formdragger.h"
#include "forms/pacedprogress.h"
#include "forms/pagefit.h"
#include "forms/tfrmconfirmbox.h"
#include "forms/tfrmmsgbox.h"
#include "ui_tfrmcomminst.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QScreen>
#include <QStandardPaths>

namespace
{

const QString kResourceType = QStringLiteral("file");

QString loadStyleSheet()
{
    QFile file(QStringLiteral(":/Resources/frmcomminst.css"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A picture resource, or a null picture when the build carries none.
QPixmap optionalPicture(const QString &name)
{
    QPixmap picture;
    if (ResourceExists(name, kResourceType))
        LoadPngResource(picture, name, kResourceType);
    return picture;
}

} // namespace

TFrmCommInst::TFrmCommInst(const QStringList &arguments, QWidget *parent)
    : QWidget(parent), ui(new Ui::TFrmCommInst)
{
    ui->setupUi(this);
    // The pages' designed height; the folder row lies under them.
    constexpr int kPageHeight = 147;
    FPageFit = std::make_unique<PageFit>(
        ui->cnMain, kPageHeight, QList<QWidget *>{ui->lblPath, ui->edtPath, ui->btnChangeInstall});
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setStyleSheet(loadStyleSheet());
    tmrAutoInst.setInterval(500);
    tmrAutoInst.setSingleShot(false);
    connect(&tmrAutoInst, &QTimer::timeout, this, &TFrmCommInst::tmrAutoInstTimer);
    connect(ui->imgbtnClose, &TImgBtn::clicked, this, &TFrmCommInst::imgbtnCloseClick);
    connect(ui->cnMain, &QStackedWidget::currentChanged, this,
            [this]() { FPageFit->fitWindowToPage(); });
    // The keyboard starts on the page's own button.
    connect(ui->cnMain, &QStackedWidget::currentChanged, this, [this]() {
        if (QAbstractButton *button = defaultButton())
            button->setFocus(Qt::OtherFocusReason);
    });
    FormCreate(arguments);
}

TFrmCommInst::~TFrmCommInst()
{
    // The unattended mode is not a member of this window, so the window that switched it on
    // switches it off again.
    if (FbAutoInst)
        SetUnattended(false);
    delete ui;
}

void TFrmCommInst::FormCreate(const QStringList &arguments)
{
    QApplication::setApplicationDisplayName(QStringLiteral("Install"));
    setWindowTitle(QStringLiteral("Install"));

    FImgDown = false;
    FDragger = new FormDragger(this);
    FDragger->setEnabled(true);
    for (QWidget *arrow :
         {static_cast<QWidget *>(ui->imgDown), static_cast<QWidget *>(ui->imgUp)}) {
        FDragger->detach(arrow);
        arrow->installEventFilter(this);
    }
    FDragger->detach(ui->lblMinimize);
    ui->lblMinimize->installEventFilter(this);

    setFixedSize(width(), 401);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    const QString uninstallerName = ProductRun::uninstallerName();
    FUninstallRole = GetExeFileName() == uninstallerName;
    FbAutoInst = false;
    if (FUninstallRole && arguments.size() > 1) {
        // The uninstaller removes; it never installs, whatever it is asked.
        WriteUnattendedLine(tr("%1 不接受参数“%2”，卸载请直接运行 %1")
                                .arg(uninstallerName, arguments.mid(1).join(QLatin1Char(' '))));
        FShowMainForm = false;
        FExitCode = 2;
        postQuit();
        return;
    }
    if (arguments.value(1) == QLatin1String("/autoinst")) {
        FbAutoInst = true;
        FShowMainForm = false;
        // Nobody is there to answer: every box becomes a line on the error
        // output and every question a No.
        SetUnattended(true);
        tmrAutoInst.start();
    }

    loadPictures();

    QString text;
    if (!LoadResourceText(QStringLiteral("configfile"), kResourceType, true, text))
        text.clear();
    if (text.trimmed().isEmpty()) {
        startFailed(QStringLiteral("config data is empty"));
        return;
    }
    try {
        FConfigFile = std::make_unique<TConfigFile>(text);
    } catch (const InstallerError &error) {
        // A settings block the program cannot read ends it like a missing
        // one, in words the user reads.
        startFailed(error.text().startsWith(QLatin1String("config data"))
                        ? tr("安装程序中的配置数据已损坏，无法安装，请重新下载安装程序。")
                        : tr("无法确定用户的数据文件夹，请检查 HOME 环境变量。"));
        return;
    }
    FConfigFile->FromSource = GetFromSource();
    FAPI = std::make_unique<TAPI>(FConfigFile->SoftId);

    if (!FUninstallRole) {
        if (!FConfigFile->XPSupported && !IsVistaOrLater()) {
            startFailed(tr("当前版本只支持Win7及以上的版本, XP系统无法兼容!"));
            return;
        }
        FInstall = std::make_unique<InstallFlow>(static_cast<RunPages &>(*this), *FConfigFile,
                                                 *FAPI, FbAutoInst, nullptr);
        FRun = FInstall.get();
        showPage(Page::Install);
        // Made only when the product is installed into it: a window opened
        // and closed, or an install elsewhere, leaves no empty folder.
        ui->edtPath->setText(QDir::toNativeSeparators(
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
            QLatin1Char('/') + FConfigFile->ProgramDirName));
    } else {
        FUninstall = std::make_unique<UninstallFlow>(static_cast<RunPages &>(*this), *FConfigFile,
                                                     *FAPI, nullptr);
        FRun = FUninstall.get();
        showPage(Page::Uninstall);
    }
    ui->btnRetry->hide();
    ui->lblKept->hide();
    ui->lblRecorderClosed->hide();
    ui->lblUninRecorderClosed->hide();

    // Running recorders are left alone until an install or uninstall starts,
    // and then only the one in that folder is ended.
    showBannerTexts();
    if (QAbstractButton *button = defaultButton())
        button->setFocus(Qt::OtherFocusReason);
}

void TFrmCommInst::startFailed(const QString &text)
{
    ShowMsgBox(text);
    FShowMainForm = false;
    // An unattended start has the timer running already; left on, it could begin an install while
    // FConfigFile is still null.
    tmrAutoInst.stop();
    FExitCode = 1;
    postQuit();
}

void TFrmCommInst::loadPictures()
{
    const QPixmap background = optionalPicture(QStringLiteral("bgpic"));
    if (!background.isNull())
        ui->imgMain->setPixmap(background);
    const QPixmap logo = optionalPicture(QStringLiteral("logo"));
    if (!logo.isNull())
        ui->imgLogo->setPixmap(logo);

    const QPixmap normal = optionalPicture(QStringLiteral("btninst01"));
    const QPixmap hover = optionalPicture(QStringLiteral("btninst02"));
    const QPixmap pressed = optionalPicture(QStringLiteral("btninst03"));
    for (TTextImageButton *button :
         {ui->btnInstall, ui->btnInstallExit, ui->btnUninstall, ui->btnUninExit}) {
        // Each state is replaced on its own: a build with btninst01 alone changes the normal look
        // and leaves the other two as they were.
        if (!normal.isNull())
            button->setBitmap(normal);
        if (!hover.isNull())
            button->setBitmapOver(hover);
        if (!pressed.isNull())
            button->setBitmapDown(pressed);
    }

    ui->imgbtnClose->loadPictures(QStringLiteral("bannerclose_"));
    ui->imgDown->setPixmap(optionalPicture(QStringLiteral("arrowdown")));
    ui->imgUp->setPixmap(optionalPicture(QStringLiteral("arrowup")));
    ui->Image1->setPixmap(optionalPicture(QStringLiteral("finished")));
}

namespace
{

// A text of the embedded settings as shown: the texts the build ships with
// are translated, those of other settings show as they are.
QString shownSetting(const QString &text)
{
    // Marked for the context TFrmCommInst, the one tr() looks in below. A setting is translated
    // when it equals one of these as a whole.
    static const char *const shipped[] = {
        QT_TRANSLATE_NOOP("TFrmCommInst", "Tavrix录屏软件"),
        QT_TRANSLATE_NOOP("TFrmCommInst", "-永久免费、无广告的录屏软件")};
    for (const char *source : shipped)
        if (text == QString::fromUtf8(source))
            return TFrmCommInst::tr(source);
    return text;
}

} // namespace

void TFrmCommInst::showBannerTexts()
{
    const QString title = shownSetting(FConfigFile->Title);
    QApplication::setApplicationDisplayName(title);
    setWindowTitle(title);
    ui->lblTitle->setText(title);
    ui->lblVersion->setText(FConfigFile->Version);
    ui->lblDescription->setText(shownSetting(FConfigFile->Description));
    ui->lblBigTitle->setText(shownSetting(FConfigFile->BigTitle));
    // The title's width must be final before the version is placed 10 pixels after it: a title at
    // x 20 and 150 wide puts the version at 180.
    ui->lblBigTitle->adjustSize();
    ui->lblVersion->adjustSize();
    ui->lblVersion->move(ui->lblBigTitle->x() + ui->lblBigTitle->width() + 10, ui->lblVersion->y());
}

void TFrmCommInst::closeEvent(QCloseEvent *event)
{
    // During a run the close button is away, and so is every other way to
    // close (the window manager's, Alt+F4): a run cut short would leave a
    // half-made install behind a successful exit.
    if (FRun && !FRun->mayClose()) {
        event->ignore();
        return;
    }
    // Closing the window ends the program, also when it was never shown.
    event->accept();
    if (FUninstall)
        FUninstall->removeUninstallerAfterExit();
    postQuit();
}

QAbstractButton *TFrmCommInst::defaultButton() const
{
    const QWidget *page = ui->cnMain->currentWidget();
    QAbstractButton *const candidates[] = {ui->btnInstall, ui->btnRetry, ui->btnInstallExit,
                                           ui->btnUninstall, ui->btnUninExit};
    for (QAbstractButton *button : candidates) {
        if (button->parentWidget() == page && button->isVisibleTo(page))
            return button;
    }
    return nullptr;
}

void TFrmCommInst::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // As the close button: asked, and refused during a run.
        if (ui->imgbtnClose->isEnabled() && ui->imgbtnClose->isVisible())
            imgbtnCloseClick();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        auto *focused = qobject_cast<QAbstractButton *>(focusWidget());
        QAbstractButton *button =
            focused && focused->isVisible() && focused->isEnabled() ? focused : defaultButton();
        if (button && button->isEnabled())
            button->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TFrmCommInst::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == ui->imgDown || watched == ui->imgUp) {
            ToggleCustomInstall();
            return true;
        }
        if (watched == ui->lblMinimize) {
            lblMinimizeClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmCommInst::imgbtnCloseClick()
{
    if (ShowConfirm(tr("您确定要退出安装吗?")))
        close();
}

void TFrmCommInst::ToggleCustomInstall()
{
    FImgDown = !FImgDown;
    ui->imgDown->setVisible(!ui->imgDown->isVisible());
    ui->imgUp->setVisible(!ui->imgUp->isVisible());
    setFixedHeight((FImgDown ? 500 : 400) + FPageFit->growth());
}

void TFrmCommInst::btnChangeInstallClick()
{
    const QString chosen = QFileDialog::getExistingDirectory(
        this, tr("请选择软件安装目录"), QDir::fromNativeSeparators(ui->edtPath->text()));
    if (chosen.isEmpty())
        return;
    // A drive root already ends in a slash. With a ProgramDirName of "Name", "D:/" becomes
    // "D:\Name" and "D:/Apps" becomes "D:\Apps\Name".
    const QString separator = chosen.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/");
    ui->edtPath->setText(
        QDir::toNativeSeparators(chosen + separator + FConfigFile->ProgramDirName));
}

void TFrmCommInst::tmrAutoInstTimer()
{
    // The install closes the window once its run is over.
    tmrAutoInst.stop();
    btnInstallClick();
}

void TFrmCommInst::pbProgressChange(int value)
{
    ui->lblPercentNum->setText(QString::number(value) + QLatin1Char('%'));
}

void TFrmCommInst::lblMinimizeClick()
{
    showMinimized();
}

// The part of the program's file name split off at "_". It becomes FromSource, which later
// replaces "[from]" in the page opened after an install.
QString TFrmCommInst::GetFromSource() const
{
    QString left;
    QString right;
    SplitAtChar(GetExeFileName(), QLatin1Char('_'), left, right);
    return right;
}

void TFrmCommInst::btnInstallClick()
{
    tmrAutoInst.stop();
    FInstall->start(QDir::cleanPath(QDir::fromNativeSeparators(ui->edtPath->text())));
}

void TFrmCommInst::btnRetryClick()
{
    ui->btnRetry->hide();
    ui->lblWaitingInfo->clear();
    FPageFit->fitToText(ui->lblWaitingInfo);
    ui->pbProgress->setValue(0);
    showPage(Page::Install);
}

void TFrmCommInst::btnInstallExitClick()
{
    FInstall->startInstalled();
    close();
}

void TFrmCommInst::btnUninstallClick()
{
    FUninstall->start(GetExeDir());
}

void TFrmCommInst::btnUninExitClick()
{
    FUninstall->openFarewellPage();
    close();
}

void TFrmCommInst::showPage(Page page)
{
    switch (page) {
    case Page::Install:
        ui->cnMain->setCurrentWidget(ui->tbInstall);
        break;
    case Page::Installing:
        ui->lblDesInstalling->setText(tr("软件正在安装，请耐心等候......"));
        ui->btnRetry->hide();
        ui->pbProgress->setValue(0);
        ui->cnMain->setCurrentWidget(ui->tbProcess);
        break;
    case Page::Installed:
        ui->cnMain->setCurrentWidget(ui->tbFinish);
        break;
    case Page::Uninstall:
        ui->cnMain->setCurrentWidget(ui->tbUninstall);
        break;
    case Page::Removing:
        ui->cnMain->setCurrentWidget(ui->tbUninProcess);
        break;
    case Page::Removed:
        ui->cnMain->setCurrentWidget(ui->tbUninFinish);
        break;
    }
}

void TFrmCommInst::showStatus(const QString &text)
{
    ui->lblWaitingInfo->setText(text);
}

void TFrmCommInst::showProgress(int value)
{
    ui->pbProgress->setValue(value);
}

void TFrmCommInst::runProgress(int from, int to, int pauseMs, std::function<void()> then)
{
    RunProgress(FUninstallRole ? ui->pbUninstall : ui->pbProgress, from, to, pauseMs,
                std::move(then));
}

void TFrmCommInst::showFailure(const QString &text)
{
    ui->lblDesInstalling->setText(tr("安装未完成"));
    ui->lblWaitingInfo->setText(text);
    ui->lblWaitingInfo->setToolTip(text);
    ui->btnRetry->show();
    ui->btnRetry->setFocus(Qt::OtherFocusReason);
    FPageFit->fitToText(ui->lblWaitingInfo);
}

void TFrmCommInst::showRecorderNote(const QString &text)
{
    showNote(FUninstallRole ? ui->lblUninRecorderClosed : ui->lblRecorderClosed, text);
}

void TFrmCommInst::showKept(const QString &text, const QString &names)
{
    ui->lblKept->setToolTip(names);
    showNote(ui->lblKept, text);
}

void TFrmCommInst::showNote(QLabel *label, const QString &text)
{
    if (text.isEmpty()) {
        label->hide();
        return;
    }
    label->setText(text);
    label->show();
    FPageFit->fitToText(label);
}

void TFrmCommInst::showTargetFolder(const QString &folder)
{
    ui->edtPath->setText(folder);
}

void TFrmCommInst::showCloseButton(bool shown, bool hide)
{
    ui->imgbtnClose->setEnabled(shown);
    if (shown)
        ui->imgbtnClose->show();
    else if (hide)
        ui->imgbtnClose->hide();
}

void TFrmCommInst::hideForGood()
{
    FShowMainForm = false;
    hide();
}
