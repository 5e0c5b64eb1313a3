#include "engine/recording.h"

#include "engine/audiodevicelisting.h"
#include "engine/ffmpegprocess.h"
#include "engine/segmentcapture.h"
#include "engine/segmentfolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <utility>

namespace
{
// A message box shows the end of what ffmpeg said, where its error is.
constexpr int kFailureLines = 20;
// Below this a recording would stop within seconds on a full disk.
constexpr qint64 kMinimumFreeBytes = 16 * 1024 * 1024;
// About 11 MB of sound a source at most, all of it cut.
constexpr int kStandbyRenewal_ms = 60000;

QString clockText(qint64 duration_us)
{
    const qint64 seconds = duration_us / 1000000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds % 3600 / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString sourceText(SoundSource source, const QString &device)
{
    return QCoreApplication::translate("Recording", "%1“%2”")
        .arg(source == SoundSource::System ? QCoreApplication::translate("Recording", "系统声音")
                                           : QCoreApplication::translate("Recording", "麦克风"),
             device);
}
} // namespace

Recording::Recording(QObject *parent) : QObject(parent)
{
    standbyRenewal.setSingleShot(true);
    standbyRenewal.setInterval(kStandbyRenewal_ms);
    connect(&standbyRenewal, &QTimer::timeout, this, [this] {
        dropStandby();
        // Before the first start the microphone is not held open for long:
        // a late start takes its sound as it comes.
        if (m_state == State::Paused)
            startStandby();
    });
    connect(&folderWatch, &QFileSystemWatcher::directoryChanged, this, &Recording::onFolderChanged);
    connect(&sourceWatch, &SoundSourceWatch::sourcesListed, this, &Recording::onSourcesListed);
    connect(&m_picture, &PictureStream::lost, this, &Recording::onPictureLost);
}

Recording::~Recording()
{
    if (standby)
        standby->discard();
}

QString Recording::segmentFolder() const
{
    return SegmentFolder::path(outputFolder);
}

Recording::Failure Recording::soundProblem(const AudioDeviceListing &listing, QString *message)
{
    if (command.audioType < 0 || command.audioType > 2)
        return Failure::None;
    if (listing.text().isEmpty()) {
        *message = tr("获取本地音频设备失败!");
        return Failure::DidNotStart;
    }
    if (!listing.answered()) {
        *message = tr("获取本地音频设备失败!\n没有声音服务应答（PulseAudio 或 "
                      "PipeWire 未运行），无法录制声音。");
        return Failure::NoSoundServer;
    }
    if (command.audioType != 1 && !listing.hasSystemSound()) {
        *message = tr("声音服务中没有系统声音设备“virtual-audio-capturer”，"
                      "无法录制系统声音。");
        return Failure::SystemSoundMissing;
    }
    const QString microphone = listing.microphone();
    if (!microphone.isEmpty())
        command.micName = microphone;
    return Failure::None;
}

void Recording::prepare(const AudioDeviceListing &listing)
{
    if (m_state != State::Idle)
        return;
    QString message;
    openPicture(&message); // a failure is told at the start
    if (!standby && soundProblem(listing, &message) == Failure::None) {
        startStandby();
        followSources();
    }
}

bool Recording::openPicture(QString *error)
{
    return m_picture.open(command.region, command.frameRate().toDouble(), error);
}

void Recording::start(const AudioDeviceListing &listing)
{
    if (m_state != State::Idle)
        return;
    const qint64 moment_us = PictureFrame::now_us();
    QString message;
    const Failure problem = soundProblem(listing, &message);
    if (problem != Failure::None) {
        fail(problem, message);
        return;
    }
    followSources();
    QString reason;
    if (!openPicture(&reason)) {
        fail(Failure::NoPicture, tr("无法获取屏幕画面!\n%1").arg(reason));
        return;
    }
    startSegment(moment_us);
}

QString Recording::folderProblem(Failure *failure) const
{
    const QString folder = segmentFolder();
    const QString shown = QDir::toNativeSeparators(QFileInfo(folder).path());
    *failure = Failure::FolderUnusable;
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isWritable())
        return tr("无法写入视频文件夹，请选择其他文件夹：\n%1").arg(shown);
    *failure = Failure::DiskFull;
    if (QStorageInfo(folder).bytesAvailable() < kMinimumFreeBytes)
        return tr("视频文件夹所在磁盘空间不足，请清理磁盘或选择其他文件夹：\n%1").arg(shown);
    *failure = Failure::None;
    return QString();
}

QString Recording::nextSegmentName() const
{
    const QString timestamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"));
    // Numbered by the kept segments: a discarded empty piece frees its number.
    return QStringLiteral("%1@%2%3").arg(
        QStringLiteral("%1/%2 %3").arg(segmentFolder(), tr("Tavrix录屏"), timestamp),
        QString::number(m_segments.size()), extension);
}

void Recording::startSegment(qint64 moment_us)
{
    // Said before ffmpeg starts: its own complaint would name a segment file.
    Failure problem = Failure::None;
    const QString text = folderProblem(&problem);
    if (problem != Failure::None) {
        fail(problem, text);
        return;
    }
    watchFolder();
    std::unique_ptr<SegmentCapture> segment = takeStandby();
    int code = FFmpegProcess::Success;
    if (segment) {
        code = segment->startPicture(segmentCommand(), &m_picture, moment_us);
    } else {
        segment = std::make_unique<SegmentCapture>(nextSegmentName(), segmentCommand());
        code = segment->start(&m_picture, moment_us);
    }
    if (code != FFmpegProcess::Success) {
        segment->discard();
        fail(Failure::DidNotStart, tr("启动录像程序失败!"));
        return;
    }
    current = std::move(segment);
    connect(current.get(), &SegmentCapture::pictureOutput, this, &Recording::pictureOutput);
    connect(current.get(), &SegmentCapture::firstFrame, this, [this] {
        if (m_state != State::Starting)
            return;
        setState(State::Recording);
        // A source came or went while it started.
        if (!current->recordsSoundOf(segmentCommand()))
            switchSegment();
    });
    connect(current.get(), &SegmentCapture::pictureEnded, this, &Recording::onPictureEnded);
    connect(current.get(), &SegmentCapture::runEndedByItself, this, &Recording::onRunEndedByItself);
    setState(State::Starting);
    emit segmentStarted();
}

void Recording::startStandby()
{
    if (!recordsSound())
        return;
    Failure problem = Failure::None;
    folderProblem(&problem);
    if (problem != Failure::None)
        return; // said when the segment starts
    watchFolder();
    auto segment = std::make_unique<SegmentCapture>(nextSegmentName(), segmentCommand());
    if (segment->startSound() != FFmpegProcess::Success) {
        segment->discard();
        return;
    }
    // A device gone meanwhile is found again, and reported, at the start.
    connect(segment.get(), &SegmentCapture::runEndedByItself, this, &Recording::dropStandby);
    standby = std::move(segment);
    standbyRenewal.start();
}

void Recording::dropStandby()
{
    standbyRenewal.stop();
    if (!standby)
        return;
    standby->disconnect(this);
    standby->discard();
    // It may be in the middle of telling that a run ended.
    standby.release()->deleteLater();
}

std::unique_ptr<SegmentCapture> Recording::takeStandby()
{
    if (standby &&
        (!standby->recordsSoundOf(segmentCommand()) || !standby->segment().endsWith(extension)))
        dropStandby();
    standbyRenewal.stop();
    if (standby)
        standby->disconnect(this);
    return std::move(standby);
}

void Recording::pause()
{
    if (m_state == State::Recording)
        endSegment(State::Pausing, PictureFrame::now_us());
}

void Recording::resume()
{
    if (m_state == State::Paused)
        startSegment(PictureFrame::now_us());
    else if (m_state == State::Pausing)
        afterPause = AfterPause::Resume;
}

void Recording::stop()
{
    if (m_state == State::Pausing) {
        afterPause = AfterPause::Stop;
    } else if (m_state == State::Starting || m_state == State::Recording) {
        endSegment(State::Stopping, PictureFrame::now_us());
    } else if (m_state == State::Paused) {
        dropStandby();
        setState(State::Stopping);
        finishOnceEnded();
    }
}

void Recording::endSegment(State ending, qint64 moment_us)
{
    setState(ending);
    const int code = current->stop(moment_us);
    if (code == FFmpegProcess::NotRunning)
        fail(Failure::AlreadyEnded, tr("录像已结束!"));
    else if (code == FFmpegProcess::DidNotEnd)
        fail(Failure::DidNotEnd, tr("录像异常!"));
}

void Recording::onPictureEnded()
{
    if (m_state != State::Pausing && m_state != State::Stopping)
        return;
    retire(current.release());
    if (m_state == State::Pausing) {
        setState(State::Paused);
        const AfterPause next = std::exchange(afterPause, AfterPause::Stay);
        if (next == AfterPause::Resume)
            resume();
        else if (next == AfterPause::Stop)
            stop();
        else
            startStandby();
        return;
    }
    finishOnceEnded();
}

void Recording::retire(SegmentCapture *segment)
{
    segment->disconnect(this);
    m_endedSpan_us += segment->hasPicture() ? segment->end_us() - segment->start_us() : 0;
    // Its file is gone when the folder went while the picture was ending.
    if (segment->hasPicture() && QFileInfo::exists(segment->segment()))
        m_segments << segment->segment();
    else
        segment->discard();
    // Its sound runs may still be taking their last block: the next segment
    // starts meanwhile, the saved file waits for them.
    if (segment->hasEnded()) {
        segment->deleteLater();
        return;
    }
    segment->setParent(this); // ended with the recording at the latest
    ending.push_back(segment);
    connect(segment, &SegmentCapture::ended, this, [this, segment] {
        ending.removeOne(segment);
        segment->deleteLater();
        if (m_state == State::Stopping)
            finishOnceEnded();
    });
}

void Recording::switchSegment()
{
    const qint64 moment_us = PictureFrame::now_us();
    std::unique_ptr<SegmentCapture> ended = std::move(current);
    const int code = ended->stop(moment_us);
    // Its picture run has ended (it was waited for): the file is complete,
    // and kept ahead of the next one, whose number follows.
    retire(ended.release());
    if (code == FFmpegProcess::NotRunning)
        fail(Failure::AlreadyEnded, tr("录像已结束!"));
    else if (code == FFmpegProcess::DidNotEnd)
        fail(Failure::DidNotEnd, tr("录像异常!"));
    else
        startSegment(moment_us);
}

void Recording::followSources()
{
    if (recordsSound())
        sourceWatch.start();
}

void Recording::onSourcesListed(const QStringList &names)
{
    const QList<SoundSource> lostBefore = lostSources;
    lostSources.clear();
    for (SoundSource source : command.soundSources())
        if (!names.contains(command.deviceOf(source)))
            lostSources << source;
    for (SoundSource source : command.soundSources()) {
        const bool lost = lostSources.contains(source);
        if (lost == lostBefore.contains(source))
            continue;
        const QString at = clockText(recorded_us());
        const QString device = sourceText(source, command.deviceOf(source));
        tell(lost ? tr("录制到 %1 时%2已断开，之后的录像中没有它的声音。").arg(at, device)
                  : tr("录制到 %1 时%2已重新接入，之后的录像中又有它的声音。").arg(at, device));
    }
    if (m_state == State::Recording && !current->recordsSoundOf(segmentCommand()))
        switchSegment();
    else if ((m_state == State::Paused || m_state == State::Idle) && standby &&
             !standby->recordsSoundOf(segmentCommand())) {
        dropStandby();
        startStandby();
    }
}

CaptureCommand Recording::segmentCommand() const
{
    CaptureCommand segment = command;
    const QList<SoundSource> sources = command.soundSources();
    const bool system =
        sources.contains(SoundSource::System) && !lostSources.contains(SoundSource::System);
    const bool microphone =
        sources.contains(SoundSource::Microphone) && !lostSources.contains(SoundSource::Microphone);
    if (system != sources.contains(SoundSource::System) ||
        microphone != sources.contains(SoundSource::Microphone))
        segment.audioType = system && microphone ? 2 : system ? 0 : microphone ? 1 : 3;
    return segment;
}

void Recording::watchFolder()
{
    const QString folder = segmentFolder();
    if (!folderWatch.directories().contains(folder))
        folderWatch.addPath(folder);
}

void Recording::onFolderChanged()
{
    const QString folder = segmentFolder();
    if (QFileInfo::exists(folder) || m_state == State::Finished || m_state == State::Failed)
        return;
    // Every segment in it went with it; the recording goes on in the
    // folder made again.
    const qint64 now_us = recorded_us();
    const qint64 lost_us = now_us - m_keptSince_us;
    m_keptSince_us = now_us;
    m_segments.clear();
    for (SegmentCapture *segment : qAsConst(ending))
        segment->discard();
    QDir().mkpath(folder);
    if (m_state != State::Idle)
        tell(tr("录制到 %1 时视频文件夹被删除，此前录制的 %2 秒随之丢失；"
                "文件夹已重新创建，之后的录像照常保存。")
                 .arg(clockText(now_us))
                 .arg(QString::number(double(lost_us) / 1e6, 'f', 1)));
    if (m_state == State::Starting || m_state == State::Recording) {
        m_endedSpan_us += current->hasPicture() ? PictureFrame::now_us() - current->start_us() : 0;
        current->disconnect(this);
        current->discard();
        current.release()->deleteLater();
        startSegment(PictureFrame::now_us());
    } else {
        // Paused: the sound kept ready for the next segment went too.
        const bool renew = standby != nullptr;
        dropStandby();
        if (renew)
            startStandby();
        watchFolder();
    }
}

void Recording::onPictureLost()
{
    if (m_state == State::Idle || m_state == State::Stopping || m_state == State::Finished ||
        m_state == State::Failed)
        return;
    // What was recorded until then is saved as at a stop.
    tell(tr("录制到 %1 时桌面停止了共享屏幕，录像到此结束，此前的录像照常保存。")
             .arg(clockText(recorded_us())));
    stop();
}

qint64 Recording::recorded_us() const
{
    const bool running = current && current->hasPicture() &&
                         (m_state == State::Recording || m_state == State::Starting);
    return m_endedSpan_us + (running ? PictureFrame::now_us() - current->start_us() : 0);
}

void Recording::tell(const QString &text)
{
    m_notices << text;
    emit noticed(text);
}

void Recording::stopWatching()
{
    sourceWatch.stop();
    if (!folderWatch.directories().isEmpty())
        folderWatch.removePaths(folderWatch.directories());
}

void Recording::finishOnceEnded()
{
    if (!ending.isEmpty())
        return;
    stopWatching();
    m_picture.close();
    setState(State::Finished);
    emit finished(m_segments);
}

QString Recording::runFailureText() const
{
    const FFmpegProcess *run = current->endedRun();
    // Killed from outside, ffmpeg says nothing; what it wrote stays on disk.
    if (run->crashed())
        return tr("录像程序意外结束，已录制的视频片段保存在：\n%1")
            .arg(QDir::toNativeSeparators(segmentFolder()));
    // What ffmpeg said after its banner, without its progress reports.
    QString text = run->transcript();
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
        return tr("录像异常!");
    return lines.mid(qMax(0, lines.size() - kFailureLines)).join(QLatin1Char('\n'));
}

void Recording::onRunEndedByItself()
{
    const FFmpegProcess *run = current->endedRun();
    Failure kind = Failure::RunFailed;
    QString message = runFailureText();
    if (run->crashed()) {
        kind = Failure::RunKilled;
    } else if (run->tail().contains(QStringLiteral("No space left on device")) ||
               run->transcript().contains(QStringLiteral("No space left on device"))) {
        kind = Failure::DiskFull;
        message = tr("磁盘已满，录像已停止。\n视频文件夹：%1\n已录制的部分保留在该文件夹"
                     "的 TVX_TEMP 中，清理磁盘后重新打开软件即可保存。")
                      .arg(QDir::toNativeSeparators(outputFolder));
    }
    // The other runs end too; what they wrote stays for the next start to offer.
    current->stop(PictureFrame::now_us());
    fail(kind, message);
}

void Recording::fail(Failure failure, const QString &message)
{
    stopWatching();
    dropStandby();
    m_picture.close();
    m_failure = failure;
    setState(State::Failed);
    emit failed(failure, message);
}

void Recording::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}
