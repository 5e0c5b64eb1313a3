#include "windows/mainwindow.h"

#include "engine/segmentfolder.h"
#include "platform/desktophelpers.h"
#include "platform/displaysession.h"
#include "selection/screencapture.h"
#include "ui_mainwindow.h"
#include "windows/cdlgmessage.h"
#include "windows/desktopgeometry.h"
#include "windows/dlgconcat.h"
#include "windows/hotkeyset.h"
#include "windows/productpages.h"
#include "windows/recordingtexts.h"
#include "windows/screenfloating.h"
#include "windows/screenshare.h"
#include "windows/stylesheet.h"
#include "windows/systemsoundcheck.h"
#include "windows/videomessage.h"
#include "windows/watermark.h"
#include "windows/windowdrag.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::MainWindowClass>())
{
    ui->setupUi(this);

    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::FramelessWindowHint);
    setStyleSheet(styleSheetResource(QStringLiteral(":/Resources/mainwindow.css")));
    // The saved-file notice follows the window.
    connect(WindowDrag::attach(this), &WindowDrag::moved, this, &MainWindow::placeNotice);

    fillControls();
    ui->levels->preview(config.sound()); // measured once shown

    hotkeys = new HotkeySet(this, {HotkeySet::Box{ui->edit_start, ui->frame_start},
                                   HotkeySet::Box{ui->edit_stop, ui->frame_stop},
                                   HotkeySet::Box{ui->edit_pause, ui->frame_pause}});
    connect(hotkeys, &HotkeySet::triggered, this, &MainWindow::runHotkeyAction);

    soundCheck = new SystemSoundCheck(this, config.sound());
    // The check may just have made the device.
    connect(soundCheck, &SystemSoundCheck::startChecked, this,
            [this] { ui->levels->preview(config.sound()); });
    connect(soundCheck, &SystemSoundCheck::missing, this, [this] {
        showMessage(
            tr("声音服务中没有系统声音设备“virtual-audio-capturer”，可能无法录制系统声音！"));
    });

    show();
    offerUnfinishedRecordings();
    soundCheck->start();
}

MainWindow::~MainWindow() = default;

void MainWindow::offerUnfinishedRecordings()
{
    // A recording cut short (the recorder or the machine went down) left its
    // segments behind; only the user decides what becomes of them.
    for (const QStringList &segments : SegmentFolder::unfinished(config.outputPath())) {
        const QString name =
            QFileInfo(SegmentFolder::finalPath(config.outputPath(), segments.first())).fileName();
        CDlgMessage question(
            this, 2,
            tr("发现未完成的录像“%1”（%2 段），是否合并并保存？").arg(name).arg(segments.size()));
        question.exec();
        if (!question.accepted())
            continue;
        // Where a finished recording leaves it, with its notice below.
        centreOnDesktop();
        saveRecording(segments);
    }
}

void MainWindow::fillControls()
{
    setWindowTitle(tr("Tavrix录屏软件"));
    ui->label_version->setText(tr("Tavrix录屏软件 v3.3.0"));
    ui->btn_tvx->setText(ui->btn_tvx->text() + ProductPages::home().host());
    ui->btn_qq->setText(ui->btn_qq->text() + ProductPages::qqGroupNumber());

    ui->edit_outputDir->setReadOnly(true);
    ui->edit_watermark->setReadOnly(true);

    ui->edit_outputDir->setText(config.outputPath());
    ui->edit_outputDir->setCursorPosition(0);
    showWatermarkSummary();

    fillBox(ui->cbox_audio,
            {tr("仅录制系统声音"), tr("仅录制麦克风声音"), tr("同时录制系统声音和麦克风"),
             tr("不录制声音")},
            int(config.sound()), &MainWindow::on_cbox_audio_changed);
    fillBox(ui->cbox_quality, {tr("低质量"), tr("推荐"), tr("高质量")}, int(config.videoQuality()),
            &MainWindow::on_cbox_quality_changed);
    QStringList formats;
    for (const OutputFormat &format : OutputFormat::all())
        formats << format.name;
    fillBox(ui->cbox_format, formats, config.videoFormat().number(),
            &MainWindow::on_cbox_format_changed);
}

// The box is filled and set before it is connected, so loading the settings
// runs no slot (and no device listing). An index out of range leaves the box
// without a current item.
void MainWindow::fillBox(QComboBox *box, const QStringList &items, int current,
                         void (MainWindow::*changed)(int))
{
    for (const QString &item : items)
        box->addItem(item, QVariant());
    box->setCurrentIndex(current);
    connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this, changed);
}

void MainWindow::runHotkeyAction(HotkeyAction action)
{
    switch (action) {
    case HotkeyAction::Start:
        on_hotkey_start();
        break;
    case HotkeyAction::Stop:
        on_hotkey_stop();
        break;
    case HotkeyAction::Pause:
        on_hotkey_pause();
        break;
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (recordingBar && recordingBar->shown() != ScreenFloating::Shown::Idle) {
        CDlgMessage dialog(this, 2, tr("正在录像中，确认退出？"));
        dialog.exec();
        if (!dialog.accepted()) {
            event->ignore();
            return;
        }
        // It may have ended while the question was open.
        if (recordingBar)
            recordingBar->on_btn_stop_clicked();
    }
    event->accept();
}

void MainWindow::endOnRequest()
{
    endRequested = true;
    if (saving)
        return; // saveRecording() quits once the file is written
    if (recordingBar && (recordingBar->recording().state() != Recording::State::Idle ||
                         recordingBar->recording().isStartPending())) {
        // Whatever state it is in, it ends in on_recordDone or
        // on_recordError, which then quit.
        recordingBar->on_btn_stop_clicked();
        return;
    }
    quitSoon();
}

void MainWindow::quitSoon()
{
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void MainWindow::on_btn_hide_clicked()
{
    showMinimized();
    notice.reset();
}

void MainWindow::on_btn_close_clicked()
{
    close();
}

void MainWindow::on_btn_start_clicked()
{
    regionFrame.reset();
    notice.reset();
    ScreenShare::whenOffered(this, [this](bool offered) { startSelection(offered); });
}

void MainWindow::startSelection(bool shared)
{
    // A Wayland desktop shares its screen first; the overlay freezes its
    // picture.
    if (shared) {
        if (!screenShare) {
            screenShare = new ScreenShare(this);
            connect(screenShare, &ScreenShare::pictureReady, this, &MainWindow::openSelection);
            connect(screenShare, &ScreenShare::windowReady, this, &MainWindow::recordWindow);
            connect(screenShare, &ScreenShare::refused, this, &MainWindow::showMessage);
            connect(screenShare, &ScreenShare::waiting, this, [this](const QString &note) {
                pictureWait = std::make_unique<CDlgMessage>(this, 1, note);
                pictureWait->show();
            });
            connect(screenShare, &ScreenShare::waitOver, this, [this] { pictureWait.reset(); });
        }
        screenShare->request();
        return;
    }
    warnAboutWayland();
    openSelection();
}

void MainWindow::openSelection()
{
    regionFrame.reset();
    // The frame brings up the selection overlay; this window stays as it is
    // until an area is confirmed.
    regionFrame =
        std::make_unique<ScreenCapture>(nullptr, screenShare ? screenShare->session() : nullptr);
    connect(regionFrame.get(), &ScreenCapture::screenSelect, this, &MainWindow::on_screenSelected);
    // Queued: the frame is still telling it.
    connect(
        regionFrame.get(), &ScreenCapture::windowWanted, this,
        [this] {
            regionFrame.reset();
            screenShare->requestWindow();
        },
        Qt::QueuedConnection);
    windowPicked = false;
}

void MainWindow::recordWindow(const QRect &area)
{
    windowPicked = true;
    on_screenSelected(area);
}

void MainWindow::on_screenSelected(QRect screenRect)
{
    recordedArea = screenRect;
    // From here the recording's own runs measure the sound.
    ui->levels->holdPreview(true);
    showMinimized();
    recordingBar.reset();
    recordingBar = std::make_unique<ScreenFloating>(nullptr);
    // Queued, so the bar has left the emitting call before this window
    // deletes it.
    connect(recordingBar.get(), &ScreenFloating::sig_screenClose, this, &MainWindow::on_screenClose,
            Qt::QueuedConnection);
    connect(recordingBar.get(), &ScreenFloating::sig_recordStart, this, &MainWindow::on_recordStart,
            Qt::QueuedConnection);
    connect(recordingBar.get(), &ScreenFloating::sig_recordDone, this, &MainWindow::on_recordDone,
            Qt::QueuedConnection);
    connect(recordingBar.get(), &ScreenFloating::sig_recordError, this, &MainWindow::on_recordError,
            Qt::QueuedConnection);

    // The desktop does not say where a window it shares is: the bar waits at
    // the bottom of the screen then, and no frame marks the area.
    recordingBar->placeBelow(windowPicked ? DesktopGeometry::deviceDesktop() : screenRect);
    recordingBar->setOptions(config.recordingOptions(screenRect));
    recordingBar->setHotkeys(hotkeys->key(HotkeyAction::Start), hotkeys->key(HotkeyAction::Stop),
                             hotkeys->key(HotkeyAction::Pause));
    recordingBar->setScreenShare(screenShare ? screenShare->session() : nullptr);
}

void MainWindow::on_recordStart()
{
    setOptionButtonsEnabled(false);
}

void MainWindow::on_recordDone(QStringList listFile)
{
    if (endRequested) {
        endRecording();
        if (!listFile.isEmpty())
            saveRecording(listFile);
        quitSoon();
        return;
    }
    const QString notices =
        recordingBar ? RecordingTexts::notices(recordingBar->recording().notices()) : QString();
    centreOnDesktop();
    endRecording();
    showNormal();
    // Stopped before a single frame was taken (or all of it went with its
    // folder): nothing to save.
    if (!listFile.isEmpty())
        saveRecording(listFile, notices);
    else if (!notices.isEmpty())
        showMessage(notices);
    setOptionButtonsEnabled(true);
}

void MainWindow::saveRecording(const QStringList &segments, const QString &notices)
{
    const QString target = SegmentFolder::finalPath(config.outputPath(), segments.first());
    // Even one segment is copied into an ordinary file; on failure the
    // segments stay where they are, so nothing is lost.
    DlgConcat concat(&config, target, segments, this);
    saving = true;
    concat.exec();
    saving = false;
    if (endRequested) {
        // Nobody is there to read a notice; what could not be joined stays
        // in the segment folder, offered at the next start.
        quitSoon();
        return;
    }
    if (concat.errorText().isEmpty() && QFileInfo::exists(target)) {
        showNotice(target, notices);
        return;
    }
    QString text = concat.errorText();
    if (segments.size() == 1 || text.isEmpty()) {
        // Only files that are there: a folder removed meanwhile took its
        // segments along.
        QStringList kept;
        for (const QString &segment : concat.saving().keptSegments())
            kept << QDir::toNativeSeparators(segment);
        text = kept.isEmpty()
                   ? tr("视频保存失败，录像文件已不存在。")
                   : tr("视频保存失败，录像文件仍在：%1").arg(kept.join(QLatin1Char('\n')));
    }
    showMessage(notices.isEmpty() ? text : notices + QLatin1Char('\n') + text);
}

void MainWindow::on_recordError(QString errMsg, RecordingFailure failure)
{
    if (endRequested) {
        // What the recording kept stays in its segment folder, offered at
        // the next start.
        endRecording();
        quitSoon();
        return;
    }
    centreOnDesktop();
    endRecording();
    showNormal();
    showMessage(errMsg);
    setOptionButtonsEnabled(true);
    if (failure.kind == Recording::Failure::SystemSoundMissing) {
        CDlgMessage question(this, 2, tr("是否尝试修复？"));
        question.exec();
        if (question.accepted())
            soundCheck->repair();
    } else if (failure.kind == Recording::Failure::NoSoundServer) {
        CDlgMessage question(this, 2, tr("是否不录制声音，只录制画面？"));
        question.exec();
        if (question.accepted())
            recordPictureOnly();
    }
}

void MainWindow::recordPictureOnly()
{
    on_screenSelected(recordedArea);
    RecordingOptions options = config.recordingOptions(recordedArea);
    options.sound = SoundChoice::None;
    recordingBar->setOptions(options);
    recordingBar->on_btn_start_clicked();
}

void MainWindow::on_screenClose()
{
    endRecording();
    showNormal();
}

void MainWindow::on_closeVMsg()
{
    notice.reset();
}

void MainWindow::on_hotkey_start()
{
    if (recordingBar)
        recordingBar->on_btn_start_clicked();
    else
        on_btn_start_clicked();
}

void MainWindow::on_hotkey_stop()
{
    if (recordingBar)
        recordingBar->on_btn_stop_clicked();
}

void MainWindow::on_hotkey_pause()
{
    if (recordingBar)
        recordingBar->togglePause();
}

void MainWindow::on_cbox_audio_changed(int index)
{
    const SoundChoice sound = SoundChoice(index);
    soundCheck->soundChosen(sound);
    config.setSound(sound);
    ui->levels->preview(sound);
    if (recordingBar)
        recordingBar->setOptions(config.recordingOptions(recordedArea));
}

void MainWindow::on_cbox_quality_changed(int index)
{
    config.setVideoQuality(Quality(index));
    if (recordingBar)
        recordingBar->setOptions(config.recordingOptions(recordedArea));
}

void MainWindow::on_cbox_format_changed(int index)
{
    config.setVideoFormat(OutputFormat::stored(index));
    if (recordingBar)
        recordingBar->setOptions(config.recordingOptions(recordedArea));
}

void MainWindow::on_btn_outputDir_clicked()
{
    const QString folder =
        QFileDialog::getExistingDirectory(this, tr("选择视频文件夹，不支持中文路径"),
                                          QStringLiteral("/home"), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;
    ui->edit_outputDir->setText(folder);
    config.setOutputPath(folder);
}

void MainWindow::on_btn_openDir_clicked()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(config.outputPath()));
}

void MainWindow::on_btn_settings_clicked()
{
    DesktopHelpers::openSoundSettings();
}

void MainWindow::on_btn_watermark_clicked()
{
    Watermark dialog(config.waterMark(), this);
    dialog.exec();
    config.waterMark() = dialog.waterMark();
    showWatermarkSummary();
}

void MainWindow::on_btn_tvx_clicked()
{
    QDesktopServices::openUrl(ProductPages::home());
}

void MainWindow::on_btn_qq_clicked()
{
    QDesktopServices::openUrl(ProductPages::qqGroupJoin());
}

void MainWindow::on_btn_openUrl_clicked()
{
    QDesktopServices::openUrl(ProductPages::course());
}

void MainWindow::showWatermarkSummary()
{
    const QWaterMark &mark = config.waterMark();
    switch (mark.markType()) {
    case MarkKind::None:
        ui->edit_watermark->setText(tr("无水印"));
        break;
    case MarkKind::Image:
        ui->edit_watermark->setText(mark.imageMarkPath());
        break;
    case MarkKind::Text:
        ui->edit_watermark->setText(mark.textMark());
        break;
    }
}

void MainWindow::centreOnDesktop()
{
    // On the monitor of the recorded area (its frame), else the pointer's:
    // never across the edge between two monitors.
    DesktopGeometry::centreOnMonitorOf(this, regionFrame.get());
}

void MainWindow::endRecording()
{
    regionFrame.reset();
    recordingBar.reset();
    if (screenShare)
        screenShare->drop();
    ui->levels->holdPreview(false);
}

void MainWindow::showNotice(const QString &path, const QString &remark)
{
    notice.reset();
    notice = std::make_unique<VideoMessage>(path, remark);
    connect(notice.get(), &VideoMessage::sig_closeVMsg, this, &MainWindow::on_closeVMsg);
    placeNotice();
}

void MainWindow::placeNotice()
{
    if (notice)
        notice->move(x(), y() + height() + 3);
}

void MainWindow::setOptionButtonsEnabled(bool enabled)
{
    ui->btn_outputDir->setEnabled(enabled);
    ui->btn_watermark->setEnabled(enabled);
}

void MainWindow::warnAboutWayland()
{
    // Said once a start, before the first recording: the X server of a
    // Wayland desktop holds only the windows of X11 programs.
    if (waylandTold || !DisplaySession::isWayland())
        return;
    waylandTold = true;
    showMessage(
        tr("当前是 Wayland 桌面会话：只能录到 X11 程序的窗口，其他窗口和桌面会录成黑色或录不到。"
           "\n要完整录制整个屏幕，请注销后在登录界面选择“X11”或“Xorg”会话再录制。"));
}

void MainWindow::showMessage(const QString &text)
{
    CDlgMessage dialog(this, 1, text);
    dialog.exec();
}
