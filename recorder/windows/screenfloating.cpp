#include "windows/screenfloating.h"

#include "engine/qglobal.h"
#include "platform/screencastsession.h"
#include "ui_screenfloating.h"
#include "windows/desktopgeometry.h"
#include "windows/floatingwindow.h"
#include "windows/recordingtexts.h"
#include "windows/recordingtray.h"
#include "windows/stylesheet.h"
#include "windows/windowdrag.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <utility>

namespace
{

// Long enough to read the keys once.
constexpr int kBriefShow_ms = 4000;
// The gentle word that nothing plays stays only a while.
constexpr int kGentleNotice_ms = 10000;

} // namespace

ScreenFloating::ScreenFloating(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::ScreenFloating>())
{
    ui->setupUi(this);
    // Before the window is made: its pixels keep their alpha.
    setAttribute(Qt::WA_TranslucentBackground);
    FloatingWindow::apply(this, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setStyleSheet(styleSheetResource(QStringLiteral(":/Resources/ScreenFloating.css")));
    WindowDrag::attach(this);
    setFixedSize(216, 48);
    showButtons(Shown::Idle);
    m_recording.options.outputFolder = QGlobal::defaultOutputPath();
    // Queued, so the bar has left the call that caused a change before it
    // reacts (the main window may delete the bar on the signals it emits).
    connect(&m_recording, &Recording::stateChanged, this, &ScreenFloating::on_recordingState,
            Qt::QueuedConnection);
    connect(&m_recording, &Recording::pictureOutput, this, &ScreenFloating::on_ReadyRead);
    connect(&m_recording, &Recording::segmentStarted, this, [this] {
        // The time of the segment before, ended by a pause or by a source
        // that came or went, joins the earlier ones.
        elapsed.segmentEnded();
        emit sig_recordStart();
    });
    connect(&m_recording, &Recording::noticed, this, &ScreenFloating::showNotice);
    ui->levels->setCompact(true);
    connect(&m_recording, &Recording::levelMeasured, ui->levels, &SoundLevels::showLevel);
    connect(&m_recording, &Recording::noticed, this, [this](const RecordingNotice &notice) {
        if (keptOut && tray)
            tray->tell(RecordingTexts::notice(notice));
    });
    connect(&m_recording, &Recording::finished, this, &ScreenFloating::sig_recordDone,
            Qt::QueuedConnection);
    connect(
        &m_recording, &Recording::failed, this,
        [this](const RecordingFailure &failure) {
            emit sig_recordError(RecordingTexts::failure(failure), failure);
        },
        Qt::QueuedConnection);
    // A smaller mode or a monitor gone may leave the bar where nobody sees
    // it. Queued: Qt updates its screens after telling of the change.
    for (QScreen *screen : QGuiApplication::screens())
        followScreen(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, &ScreenFloating::followScreen);
    connect(qApp, &QGuiApplication::screenRemoved, this, &ScreenFloating::keepOnScreen,
            Qt::QueuedConnection);
    briefShow.setSingleShot(true);
    briefShow.setInterval(kBriefShow_ms);
    connect(&briefShow, &QTimer::timeout, this, &ScreenFloating::hideFromArea);
    show();
    m_recording.prepareListed();
}

ScreenFloating::~ScreenFloating() = default;

void ScreenFloating::placeBelow(const QRect &area)
{
    placedBelow = area;
    move(DesktopGeometry::below(area, size()));
}

void ScreenFloating::followScreen(QScreen *screen)
{
    connect(screen, &QScreen::geometryChanged, this, &ScreenFloating::keepOnScreen,
            Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, &ScreenFloating::keepOnScreen, Qt::QueuedConnection);
}

void ScreenFloating::keepOnScreen()
{
    const QRect bar = DesktopGeometry::toDevice(frameGeometry());
    for (const QRect &monitor : DesktopGeometry::monitors())
        if (monitor.contains(bar))
            return;
    move(DesktopGeometry::below(placedBelow.isValid() ? placedBelow : bar, size()));
    if (placedForRecording && !keptOut)
        keepOutOfArea(false);
}

void ScreenFloating::setScreenShare(const ScreenCastSession *share)
{
    // The share may end before the recording is told: then nothing is recorded from it.
    const QPointer<const ScreenCastSession> held(share);
    m_recording.picture().setSourceMaker(
        [held, shared = share != nullptr]() -> std::unique_ptr<PictureSource> {
            if (shared && !held)
                return nullptr;
            return PictureSource::forScreen(held.data());
        });
}

void ScreenFloating::setHotkeys(const QString &start, const QString &stop, const QString &pause)
{
    startKey = start;
    stopKey = stop;
    pauseKey = pause;
}

bool ScreenFloating::overlapsArea() const
{
    QRect area = m_recording.options.region;
    if (area.isEmpty())
        area = DesktopGeometry::deviceDesktop();
    return DesktopGeometry::toDevice(frameGeometry()).intersects(area);
}

void ScreenFloating::keepOutOfArea(bool brief)
{
    if (userPlaced || !overlapsArea())
        return;
    QRect area = m_recording.options.region;
    if (area.isEmpty())
        area = DesktopGeometry::deviceDesktop();
    // Another monitor keeps the bar in sight and out of the picture.
    for (const QRect &monitor : DesktopGeometry::monitors()) {
        if (monitor.intersects(area) || monitor.width() < width() || monitor.height() < height())
            continue;
        const QRect logical = DesktopGeometry::toLogical(monitor);
        move(logical.x() + (logical.width() - width()) / 2,
             logical.y() + logical.height() - height());
        return;
    }
    if (!brief) {
        hideFromArea();
        return;
    }
    showNoticeText(tr("按 %1 停止录制，按 %2 暂停；录制条即将隐藏，以免录入视频，"
                      "按 %3 或点击托盘图标可再显示。")
                       .arg(stopKey, pauseKey, startKey));
    briefShow.start();
}

void ScreenFloating::hideFromArea()
{
    briefShow.stop();
    showLastNotice();
    const Recording::State state = m_recording.state();
    if (userPlaced || !overlapsArea() || state == Recording::State::Paused ||
        state == Recording::State::Finished || state == Recording::State::Failed)
        return;
    if (!tray) {
        tray = std::make_unique<RecordingTray>();
        connect(tray.get(), &RecordingTray::barWanted, this, &ScreenFloating::bringBack);
        connect(tray.get(), &RecordingTray::pauseToggled, this, &ScreenFloating::togglePause);
        connect(tray.get(), &RecordingTray::stopWanted, this, &ScreenFloating::on_btn_stop_clicked);
    }
    tray->show();
    keptOut = true;
    hide();
}

void ScreenFloating::bringBack()
{
    if (!keptOut)
        return;
    keptOut = false;
    userPlaced = true;
    show();
    raise();
}

void ScreenFloating::setOptions(const RecordingOptions &options)
{
    m_recording.options = options;
    m_recording.options.region = CaptureCommand::evenRegion(options.region);
    ui->levels->setSources(SoundLevels::sourcesOf(options.sound));
}

void ScreenFloating::showButtons(Shown shown)
{
    m_shown = shown;
    // Columns: close, start, stop, pause, continue. Busy leaves the buttons
    // where they are and disables them all; in Recording stop and pause wait
    // for the first frame.
    static const bool visible[3][5] = {{1, 1, 0, 0, 0}, {0, 0, 1, 1, 0}, {0, 0, 1, 0, 1}};
    static const bool enabled[3][5] = {{1, 1, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 1, 0, 1}};
    QPushButton *const buttons[5] = {ui->btn_close, ui->btn_start, ui->btn_stop, ui->btn_pause,
                                     ui->btn_continue};
    const int row = int(shown);
    for (int i = 0; i < 5; ++i) {
        if (shown != Shown::Busy)
            buttons[i]->setVisible(visible[row][i]);
        buttons[i]->setEnabled(shown != Shown::Busy && enabled[row][i]);
    }
}

void ScreenFloating::on_recordingState(Recording::State state)
{
    // The state may have moved on since this change was queued.
    if (state != m_recording.state())
        return;
    switch (state) {
    case Recording::State::Starting:
        // A segment that follows at once keeps showing the time.
        if (m_shown != Shown::Recording)
            ui->text_time->setText(tr("启动中"));
        showButtons(Shown::Recording);
        break;
    case Recording::State::Recording:
        showButtons(Shown::Recording);
        ui->btn_stop->setEnabled(true);
        ui->btn_pause->setEnabled(true);
        if (tray)
            tray->setPaused(false);
        if (!placedForRecording) {
            placedForRecording = true;
            keepOutOfArea(true);
        }
        break;
    case Recording::State::Pausing:
        ui->text_time->setText(tr("暂停中"));
        showButtons(Shown::Busy);
        break;
    case Recording::State::Stopping:
        ui->text_time->setText(tr("关闭中"));
        showButtons(Shown::Busy);
        break;
    case Recording::State::Paused:
        showButtons(Shown::Paused);
        if (tray)
            tray->setPaused(true);
        // Nothing is recorded meanwhile: the bar offers to continue.
        if (keptOut)
            show();
        break;
    case Recording::State::Idle:
        showButtons(Shown::Idle);
        break;
    case Recording::State::Finished:
    case Recording::State::Failed:
        showButtons(Shown::Busy);
        break;
    }
}

void ScreenFloating::on_btn_start_clicked()
{
    // While recording, the start key brings back a bar that kept out of the area.
    if (m_recording.state() != Recording::State::Idle || m_recording.isStartPending()) {
        bringBack();
        return;
    }
    showButtons(Shown::Busy);
    m_recording.startListed();
}

// The recording decides what a press means in its state: this bar may still
// show a state the recording has left (its changes arrive queued).
void ScreenFloating::on_btn_pause_clicked()
{
    m_recording.pause();
}

void ScreenFloating::on_btn_stop_clicked()
{
    m_recording.stop();
}

void ScreenFloating::on_btn_continue_clicked()
{
    // Out of the picture before the next segment takes its first one.
    if (keptOut)
        hide();
    m_recording.resume();
}

void ScreenFloating::togglePause()
{
    if (m_recording.state() == Recording::State::Recording)
        m_recording.pause();
    else
        on_btn_continue_clicked();
}

void ScreenFloating::on_btn_close_clicked()
{
    emit sig_screenClose();
}

void ScreenFloating::on_ReadyRead(const QString &text)
{
    // Reports of a run that is ending still count, but no longer show: the
    // label then says what the bar is doing.
    const QString time = elapsed.update(text);
    if (m_shown == Shown::Recording && !time.isNull())
        ui->text_time->setText(time);
}

void ScreenFloating::showNotice(const RecordingNotice &notice)
{
    setToolTip(RecordingTexts::notices(m_recording.notices(), false));
    if (notice.kind == RecordingNotice::Kind::NothingPlaying)
        QTimer::singleShot(kGentleNotice_ms, this, [this] {
            gentleOver = true;
            if (!briefShow.isActive())
                showLastNotice();
        });
    if (!briefShow.isActive())
        showLastNotice();
}

void ScreenFloating::showLastNotice()
{
    // The latest that still holds: a silence heard again is over, and the
    // gentle word stays only a while.
    QList<SoundSource> heard;
    const QList<RecordingNotice> &notices = m_recording.notices();
    for (auto told = notices.crbegin(); told != notices.crend(); ++told) {
        using Kind = RecordingNotice::Kind;
        if (told->kind == Kind::SourceHeard) {
            heard << told->source;
            continue;
        }
        if ((told->kind == Kind::SourceSilent && heard.contains(told->source)) ||
            (told->kind == Kind::NothingPlaying && gentleOver))
            continue;
        showNoticeText(RecordingTexts::notice(*told), told->kind == Kind::NothingPlaying);
        return;
    }
    ui->text_notice->hide();
    setFixedSize(width(), ui->horizontalLayout->sizeHint().height());
}

void ScreenFloating::showNoticeText(const QString &text, bool gentle)
{
    // Nothing playing is no fault: the sheet says it quietly.
    ui->text_notice->setProperty("gentle", gentle);
    style()->unpolish(ui->text_notice);
    style()->polish(ui->text_notice);
    ui->text_notice->setText(text);
    ui->text_notice->show();
    setFixedSize(width(), ui->horizontalLayout->sizeHint().height() +
                              ui->text_notice->heightForWidth(width()));
    // Grown at the bottom of a monitor, it would reach past it.
    const QRect monitor = DesktopGeometry::toLogical(DesktopGeometry::monitorOfWindow(this));
    if (isVisible() && y() + height() > monitor.y() + monitor.height())
        move(x(), monitor.y() + monitor.height() - height());
}
