#include "engine/screenfloating.h"

#include "engine/audiodevicelisting.h"
#include "engine/qglobal.h"
#include "engine/qvideoconfig.h"
#include "platform/desktopgeometry.h"
#include "ui_screenfloating.h"

#include <QFile>
#include <utility>

ScreenFloating::ScreenFloating(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::ScreenFloating>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_AlwaysShowToolTips);
    QFile style(QStringLiteral(":/Resources/ScreenFloating.css"));
    if (style.open(QIODevice::ReadOnly))
        setStyleSheet(QString::fromLatin1(style.readAll()));
    setFixedSize(216, 48);
    setState(Idle);
    m_recording.outputFolder = QGlobal::defaultOutputPath();
    // Queued, so the bar has left the call that caused a change before it
    // reacts (the main window may delete the bar on the signals it emits).
    connect(&m_recording, &::Recording::stateChanged, this, &ScreenFloating::on_recordingState,
            Qt::QueuedConnection);
    connect(&m_recording, &::Recording::pictureOutput, this, &ScreenFloating::on_ReadyRead);
    connect(&m_recording, &::Recording::segmentStarted, this, [this] {
        // The time of the segment before, ended by a pause or by a source
        // that came or went, joins the earlier ones.
        elapsed.segmentEnded();
        emit sig_recordStart();
    });
    connect(&m_recording, &::Recording::noticed, this, &ScreenFloating::showNotice);
    connect(&m_recording, &::Recording::finished, this, &ScreenFloating::sig_recordDone,
            Qt::QueuedConnection);
    connect(
        &m_recording, &::Recording::failed, this,
        [this](::Recording::Failure, const QString &message) { emit sig_recordError(message); },
        Qt::QueuedConnection);
    show();
    listingAhead = std::make_unique<AudioDeviceListingAhead>();
    // The options are set by then: the sound is started ahead of the start
    // click, so the recording has it from its first frame.
    listingAhead->whenListed(
        [this](const AudioDeviceListing &listing) { m_recording.prepare(listing); });
}

ScreenFloating::~ScreenFloating() = default;

void ScreenFloating::placeBelow(const QRect &area)
{
    move(DesktopGeometry::below(area, size()));
}

void ScreenFloating::setRegion(const QRect &area)
{
    m_recording.command.region = CaptureCommand::evenRegion(area);
}

void ScreenFloating::setFormat(int format)
{
    m_recording.extension = format == 1 ? QStringLiteral(".flv") : QStringLiteral(".mp4");
}

void ScreenFloating::setAudioType(int type)
{
    m_recording.command.audioType = type;
}

void ScreenFloating::setQuality(int value)
{
    m_recording.command.quality = value;
}

void ScreenFloating::setConfig(const QVideoConfig &value)
{
    config = std::make_unique<QVideoConfig>(value);
    m_recording.outputFolder = config->outputPath();
    m_recording.command.watermark = &config->waterMark();
}

void ScreenFloating::setState(int value)
{
    m_state = value;
    // Columns: close, start, stop, pause, continue. Busy leaves the buttons
    // where they are and disables them all; in Recording stop and pause wait
    // for the first frame.
    static const bool visible[Busy][5] = {{1, 1, 0, 0, 0}, {0, 0, 1, 1, 0}, {0, 0, 1, 0, 1}};
    static const bool enabled[Busy][5] = {{1, 1, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 1, 0, 1}};
    QPushButton *const buttons[5] = {ui->btn_close, ui->btn_start, ui->btn_stop, ui->btn_pause,
                                     ui->btn_continue};
    const bool known = value >= Idle && value < Busy;
    for (int i = 0; i < 5; ++i) {
        if (known)
            buttons[i]->setVisible(visible[value][i]);
        buttons[i]->setEnabled(known && enabled[value][i]);
    }
}

void ScreenFloating::on_recordingState(::Recording::State state)
{
    // The state may have moved on since this change was queued.
    if (state != m_recording.state())
        return;
    switch (state) {
    case ::Recording::State::Starting:
        // A segment that follows at once keeps showing the time.
        if (m_state != Recording)
            ui->text_time->setText(tr("启动中"));
        setState(Recording);
        break;
    case ::Recording::State::Recording:
        setState(Recording);
        ui->btn_stop->setEnabled(true);
        ui->btn_pause->setEnabled(true);
        break;
    case ::Recording::State::Pausing:
        ui->text_time->setText(tr("暂停中"));
        setState(Busy);
        break;
    case ::Recording::State::Stopping:
        ui->text_time->setText(tr("关闭中"));
        setState(Busy);
        break;
    case ::Recording::State::Paused:
        setState(Paused);
        break;
    case ::Recording::State::Idle:
        setState(Idle);
        break;
    case ::Recording::State::Finished:
    case ::Recording::State::Failed:
        setState(Busy);
        break;
    }
}

void ScreenFloating::on_btn_start_clicked()
{
    if (m_recording.state() != ::Recording::State::Idle)
        return;
    setState(Busy);
    // Without sound nothing waits for the listing; with sound it is most
    // likely in since the bar opened.
    const int audioType = m_recording.command.audioType;
    if (audioType < 0 || audioType > 2) {
        m_recording.start(AudioDeviceListing(QString()));
        return;
    }
    m_startPending = true;
    listingAhead->whenListed([this](const AudioDeviceListing &listing) {
        m_startPending = false;
        m_recording.start(listing);
        // Stopped before it could start: it ends as a start stopped at once.
        if (std::exchange(m_stopWhenStarted, false))
            m_recording.stop();
    });
}

// The recording decides what a press means in its state: this bar may still
// show a state the recording has left (its changes arrive queued).
void ScreenFloating::on_btn_pause_clicked()
{
    m_recording.pause();
}

void ScreenFloating::on_btn_stop_clicked()
{
    if (m_startPending) {
        m_stopWhenStarted = true;
        return;
    }
    m_recording.stop();
}

void ScreenFloating::on_btn_continue_clicked()
{
    m_recording.resume();
}

void ScreenFloating::togglePause()
{
    if (m_recording.state() == ::Recording::State::Recording)
        m_recording.pause();
    else
        m_recording.resume();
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
    if (m_state == Recording && !time.isNull())
        ui->text_time->setText(time);
}

void ScreenFloating::showNotice(const QString &text)
{
    ui->text_notice->setText(text);
    ui->text_notice->show();
    setToolTip(m_recording.notices().join(QLatin1Char('\n')));
    setFixedSize(width(), ui->horizontalLayout->sizeHint().height() +
                              ui->text_notice->heightForWidth(width()));
}

void ScreenFloating::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    dragger.press(this, event);
}

void ScreenFloating::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    dragger.move(this, event);
}

void ScreenFloating::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    dragger.release();
}
