#include "engine/screenfloating.h"

#include "engine/audiodevicelisting.h"
#include "engine/capturecommand.h"
#include "engine/ffmpegprocess.h"
#include "engine/qglobal.h"
#include "engine/qvideoconfig.h"
#include "engine/segmentfolder.h"
#include "platform/desktopgeometry.h"
#include "ui_screenfloating.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

namespace
{
// A message box shows the end of what ffmpeg said, where its error is.
constexpr int kFailureLines = 20;
// Below this a recording would stop within seconds on a full disk.
constexpr qint64 kMinimumFreeBytes = 16 * 1024 * 1024;
} // namespace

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
    show();
    listingAhead = std::make_unique<AudioDeviceListingAhead>();
}

ScreenFloating::~ScreenFloating() = default;

void ScreenFloating::placeBelow(const QRect &area)
{
    move(DesktopGeometry::below(area, size()));
}

void ScreenFloating::setRegion(const QRect &area)
{
    region = CaptureCommand::evenRegion(area);
}

void ScreenFloating::setFormat(int format)
{
    extension = format == 1 ? QStringLiteral(".flv") : QStringLiteral(".mp4");
}

void ScreenFloating::setAudioType(int type)
{
    audioType = type;
}

void ScreenFloating::setQuality(int value)
{
    quality = value;
}

void ScreenFloating::setConfig(const QVideoConfig &value)
{
    config = std::make_unique<QVideoConfig>(value);
}

void ScreenFloating::setState(int value)
{
    m_state = value;
    // Columns: close, start, stop, pause, continue. Busy leaves the buttons
    // where they are and disables them all; in Recording stop and pause wait
    // for ffmpeg's first output line.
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

int ScreenFloating::findMicrophone()
{
    const AudioDeviceListing listing = listingAhead->take();
    if (!listing.answered())
        return FFmpegProcess::DidNotStart;
    const QString microphone = listing.microphone();
    if (!microphone.isEmpty())
        micName = microphone;
    return FFmpegProcess::Success;
}

QString ScreenFloating::segmentFolder() const
{
    return SegmentFolder::path(config ? config->outputPath() : QGlobal::defaultOutputPath());
}

CaptureCommand ScreenFloating::captureCommand() const
{
    CaptureCommand command;
    command.audioType = audioType;
    command.quality = quality;
    command.region = region;
    command.micName = micName;
    command.watermark = config ? &config->waterMark() : nullptr;
    return command;
}

int ScreenFloating::startSegment()
{
    const QString folder = segmentFolder();
    const QString timestamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"));
    const QString name =
        QStringLiteral("%1@%2%3").arg(QStringLiteral("%1/Tavrix录屏 %2").arg(folder, timestamp),
                                      QString::number(segments.size()), extension);
    auto run = std::make_unique<FFmpegProcess>();
    const int code = run->start(captureCommand().build(name));
    if (code != FFmpegProcess::Success)
        return code;
    runner = std::move(run);
    segments << name;
    // Queued, so a run's end is handled after stop() has returned.
    connect(runner.get(), &FFmpegProcess::sig_readyRead, this, &ScreenFloating::on_ReadyRead,
            Qt::QueuedConnection);
    connect(runner.get(), &FFmpegProcess::sig_finished, this, &ScreenFloating::on_FinishFFmpeg,
            Qt::QueuedConnection);
    return FFmpegProcess::Success;
}

void ScreenFloating::on_btn_start_clicked()
{
    if (m_state != Idle)
        return;
    setState(Busy);
    if (findMicrophone() != FFmpegProcess::Success) {
        emit sig_recordError(QStringLiteral("获取本地音频设备失败!"));
        return;
    }
    runNextSegment();
}

QString ScreenFloating::folderProblem() const
{
    const QString folder = segmentFolder();
    const QString shown = QDir::toNativeSeparators(QFileInfo(folder).path());
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isWritable())
        return QStringLiteral("无法写入视频文件夹，请选择其他文件夹：\n%1").arg(shown);
    if (QStorageInfo(folder).bytesAvailable() < kMinimumFreeBytes)
        return QStringLiteral("视频文件夹所在磁盘空间不足，请清理磁盘或选择其他文件夹：\n%1")
            .arg(shown);
    return QString();
}

void ScreenFloating::runNextSegment()
{
    // Said before ffmpeg starts: its own complaint would name a segment file.
    const QString problem = folderProblem();
    if (!problem.isEmpty()) {
        emit sig_recordError(problem);
        return;
    }
    if (startSegment() != FFmpegProcess::Success) {
        emit sig_recordError(QStringLiteral("启动录像程序失败!"));
        return;
    }
    endRequested = false;
    finalStop = false;
    ui->text_time->setText(QStringLiteral("启动中"));
    emit sig_recordStart();
    setState(Recording);
}

void ScreenFloating::stopRun(bool stop)
{
    setState(Busy);
    finalStop = stop;
    endRequested = true;
    ui->text_time->setText(stop ? QStringLiteral("关闭中") : QStringLiteral("暂停中"));
    const int code = runner ? runner->stop() : int(FFmpegProcess::NotRunning);
    if (code == FFmpegProcess::NotRunning)
        emit sig_recordError(QStringLiteral("录像已结束!"));
    else if (code == FFmpegProcess::DidNotEnd)
        emit sig_recordError(QStringLiteral("录像异常!"));
}

void ScreenFloating::on_btn_pause_clicked()
{
    if (m_state == Recording)
        stopRun(false);
}

void ScreenFloating::on_btn_stop_clicked()
{
    if (m_state == Recording)
        stopRun(true);
    else if (m_state == Paused)
        on_Finished();
}

void ScreenFloating::on_btn_continue_clicked()
{
    if (m_state != Paused)
        return;
    setState(Busy);
    runNextSegment();
}

void ScreenFloating::on_btn_close_clicked()
{
    emit sig_screenClose();
}

void ScreenFloating::on_FinishFFmpeg()
{
    if (finalStop || !endRequested) {
        on_Finished();
        return;
    }
    runner.reset();
    elapsed.segmentEnded();
    setState(Paused);
}

QString ScreenFloating::failureText() const
{
    // Killed from outside, ffmpeg says nothing; what it wrote stays on disk.
    if (runner && runner->crashed())
        return QStringLiteral("录像程序意外结束，已录制的视频片段保存在：\n%1")
            .arg(QDir::toNativeSeparators(segmentFolder()));
    // What ffmpeg said after its banner, without its progress reports.
    QString text = runner ? runner->transcript() : QString();
    const int banner = text.indexOf(QStringLiteral("libpostproc"));
    if (banner > 0) {
        const int end = text.indexOf(QLatin1Char('\n'), banner);
        if (end > 0)
            text = text.mid(end + 1);
    }
    QStringList lines;
    static const QRegularExpression breaks(QStringLiteral("[\r\n]"));
    for (const QString &line : text.split(breaks, Qt::SkipEmptyParts))
        if (!line.startsWith(QStringLiteral("frame=")) && !line.startsWith(QStringLiteral("size=")))
            lines << line;
    if (lines.isEmpty())
        return QStringLiteral("录像异常!");
    return lines.mid(qMax(0, lines.size() - kFailureLines)).join(QLatin1Char('\n'));
}

void ScreenFloating::on_Finished()
{
    if (endRequested) {
        emit sig_recordDone(segments);
        return;
    }
    const QString text = failureText();
    runner.reset();
    setState(Busy);
    emit sig_recordError(text);
}

void ScreenFloating::on_ReadyRead(const QString &line)
{
    // Reports of a run that is ending still count, but no longer show: the
    // label then says what the bar is doing.
    const QString time = elapsed.update(line);
    if (m_state != Recording)
        return;
    if (!time.isNull())
        ui->text_time->setText(time);
    ui->btn_stop->setEnabled(true);
    ui->btn_pause->setEnabled(true);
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
