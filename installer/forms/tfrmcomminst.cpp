#include "forms/tfrmcomminst.h"

#include "core/background.h"
#include "core/fileroutines.h"
#include "core/folderlock.h"
#include "core/installererror.h"
#include "core/installlog.h"
#include "core/messageroutines.h"
#include "core/processroutines.h"
#include "core/recorderoutput.h"
#include "core/resourceroutines.h"
#include "core/stringroutines.h"
#include "core/tapi.h"
#include "core/tconfigfile.h"
#include "core/workfolder.h"
#include "forms/closebuttonaway.h"
#include "forms/formdragger.h"
#include "forms/httpdownload.h"
#include "forms/pacedprogress.h"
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
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setStyleSheet(loadStyleSheet());
    tmrAutoInst.setInterval(500);
    tmrAutoInst.setSingleShot(false);
    connect(&tmrAutoInst, &QTimer::timeout, this, &TFrmCommInst::tmrAutoInstTimer);
    connect(ui->imgbtnClose, &TImgBtn::clicked, this, &TFrmCommInst::imgbtnCloseClick);
    connect(ui->cnMain, &QStackedWidget::currentChanged, this, &TFrmCommInst::fitWindowToPage);
    // The keyboard starts on the page's own button.
    connect(ui->cnMain, &QStackedWidget::currentChanged, this, [this]() {
        if (QAbstractButton *button = defaultButton())
            button->setFocus(Qt::OtherFocusReason);
    });
    idhtp1 = new HttpDownload(this);
    connect(idhtp1, &HttpDownload::workBegin, this, &TFrmCommInst::idhtp1WorkBegin);
    connect(idhtp1, &HttpDownload::work, this, &TFrmCommInst::idhtp1Work);
    connect(idhtp1, &HttpDownload::finished, this, &TFrmCommInst::payloadDownloaded);
    FSteps = new StepRunner(this);
    FormCreate(arguments);
}

TFrmCommInst::~TFrmCommInst()
{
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

    FUninstallRole = GetExeFileName() == uninstallerName();
    FbAutoInst = false;
    if (FUninstallRole && arguments.size() > 1) {
        // The uninstaller removes; it never installs, whatever it is asked.
        WriteUnattendedLine(tr("%1 不接受参数“%2”，卸载请直接运行 %1")
                                .arg(uninstallerName(), arguments.mid(1).join(QLatin1Char(' '))));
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
        ui->cnMain->setCurrentWidget(ui->tbInstall);
        // Made only when the product is installed into it: a window opened
        // and closed, or an install elsewhere, leaves no empty folder.
        ui->edtPath->setText(QDir::toNativeSeparators(
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
            QLatin1Char('/') + FConfigFile->ProgramDirName));
    } else {
        ui->cnMain->setCurrentWidget(ui->tbUninstall);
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
    ui->lblBigTitle->adjustSize();
    ui->lblVersion->adjustSize();
    ui->lblVersion->move(ui->lblBigTitle->x() + ui->lblBigTitle->width() + 10, ui->lblVersion->y());
}

void TFrmCommInst::closeEvent(QCloseEvent *event)
{
    // During a run the close button is away, and so is every other way to
    // close (the window manager's, Alt+F4): a run cut short would leave a
    // half-made install behind a successful exit.
    if (FCloseAway) {
        event->ignore();
        return;
    }
    // Closing the window ends the program, also when it was never shown.
    event->accept();
    removeUninstallerAfterExit();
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
    setFixedHeight((FImgDown ? 500 : 400) + FPageGrowth);
}

void TFrmCommInst::btnChangeInstallClick()
{
    const QString chosen = QFileDialog::getExistingDirectory(
        this, tr("请选择软件安装目录"), QDir::fromNativeSeparators(ui->edtPath->text()));
    if (chosen.isEmpty())
        return;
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

QString TFrmCommInst::GetFromSource() const
{
    QString left;
    QString right;
    SplitAtChar(GetExeFileName(), QLatin1Char('_'), left, right);
    return right;
}

QString TFrmCommInst::MainProgFullPath() const
{
    return FTargetDir + FConfigFile->MainProgPath + FConfigFile->MainProg;
}

void TFrmCommInst::lockTargetFolder(const Next &next, QDeadlineTimer deadline)
{
    constexpr int kRetryMs = 50;
    if (FLock->tryLock()) {
        next();
        return;
    }
    if (FLock->heldByAnother() && !deadline.hasExpired()) {
        QTimer::singleShot(kRetryMs, this,
                           [this, next, deadline]() { lockTargetFolder(next, deadline); });
        return;
    }
    const QString text = tr("另一个安装程序正在安装或卸载“%1”，请等它结束后再试。")
                             .arg(QDir::toNativeSeparators(FTargetDir));
    if (FbAutoInst)
        installFailed(text, AfterFailure::Quit);
    else
        ShowMsgBox(text);
    endRun();
}

void TFrmCommInst::endRun()
{
    FCloseAway.reset();
    FWorkFolder.reset();
    FEarlierLog.reset();
    FLog.reset();
    FLock.reset();
    if (FQuitAfterRun)
        postQuit();
    if (FbAutoInst)
        close();
}

bool TFrmCommInst::mayEndRecorder()
{
    if (FbAutoInst || !IsProgramRunningIn(FTargetDir, FConfigFile->MainProg))
        return true;
    return ShowConfirm(tr("录屏软件正在运行。%1前需要关闭它，正在进行的录像会先保存。"
                          "是否关闭录屏软件并继续？")
                           .arg(FUninstallRole ? tr("卸载") : tr("安装")),
                       true);
}

void TFrmCommInst::endRecorder(QLabel *note, const Next &next)
{
    // Joining a long recording's pieces takes a while; one that has not
    // ended by then is ended at once, and its pieces are offered at its
    // next start.
    constexpr int kSaveMs = 120 * 1000;
    note->hide();
    if (!IsProgramRunningIn(FTargetDir, FConfigFile->MainProg)) {
        next();
        return;
    }
    const RecorderOutput output(FConfigFile->MainProg);
    const QHash<QString, QDateTime> before = output.videos();
    RunInBackground(
        this,
        [folder = FTargetDir, program = FConfigFile->MainProg]() {
            return EndProgramsIn(folder, program, kSaveMs);
        },
        [this, note, next, output, before](bool) {
            tellRecorderEnded(note, output.savedSince(before), output);
            next();
        });
}

void TFrmCommInst::tellRecorderEnded(QLabel *note, const QStringList &saved,
                                     const RecorderOutput &output)
{
    QString text = tr("录屏软件已关闭。");
    if (!saved.isEmpty())
        text = tr("录屏软件已关闭，正在进行的录像已保存为“%1”。")
                   .arg(QDir::toNativeSeparators(saved.join(tr("”、“"))));
    else if (output.hasUnsavedSegments())
        text = tr("录屏软件已关闭，未保存完的录像留在“%1”中，下次启动录屏软件时可以保存。")
                   .arg(QDir::toNativeSeparators(output.folder() + QStringLiteral("/TVX_TEMP")));
    note->setText(text);
    note->show();
    fitToText(note);
    if (FbAutoInst)
        WriteUnattendedLine(text);
}

void TFrmCommInst::fitToText(QLabel *label)
{
    const char *const designedKey = "designedHeight";
    if (!label->property(designedKey).isValid())
        label->setProperty(designedKey, label->height());
    const int wanted =
        qMax(label->property(designedKey).toInt(), label->heightForWidth(label->width()));
    const int change = wanted - label->height();
    if (change == 0)
        return;
    const int below = label->geometry().bottom() + 1;
    const QList<QWidget *> siblings =
        label->parentWidget()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *sibling : siblings) {
        if (sibling != label && sibling->y() >= below)
            sibling->move(sibling->x(), sibling->y() + change);
    }
    label->resize(label->width(), wanted);
    fitWindowToPage();
}

void TFrmCommInst::fitWindowToPage()
{
    constexpr int kPageHeight = 147;
    const QWidget *page = ui->cnMain->currentWidget();
    int bottom = 0;
    const QList<QWidget *> parts =
        page->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (const QWidget *part : parts) {
        if (part->isVisibleTo(page))
            bottom = qMax(bottom, part->geometry().bottom() + 1);
    }
    const int growth = qMax(0, bottom - kPageHeight);
    const int change = growth - FPageGrowth;
    if (change == 0)
        return;
    FPageGrowth = growth;
    ui->cnMain->resize(ui->cnMain->width(), kPageHeight + growth);
    for (QWidget *row : {static_cast<QWidget *>(ui->lblPath), static_cast<QWidget *>(ui->edtPath),
                         static_cast<QWidget *>(ui->btnChangeInstall)})
        row->move(row->x(), row->y() + change);
    setFixedHeight(height() + change);
}

StepRunner::Step TFrmCommInst::runProgress(int from, int to, int pauseMs)
{
    QProgressBar *bar = FUninstallRole ? ui->pbUninstall : ui->pbProgress;
    // Nobody watches the bar of an unattended install: it only jumps.
    const int pause = FbAutoInst ? 0 : pauseMs;
    return [bar, from, to, pause](const Next &next) { RunProgress(bar, from, to, pause, next); };
}
