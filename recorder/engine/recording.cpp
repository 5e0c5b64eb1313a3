#include "engine/recording.h"

#include "engine/audiodevicelisting.h"
#include "engine/ffmpegprocess.h"
#include "engine/segmentcapture.h"
#include "engine/segmentfolder.h"
#include "engine/segmenttiming.h"
#include "engine/serversoundsources.h"
#include "engine/soundtrack.h"
#include "platform/soundserver.h"

#include <folderspace.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <utility>

#include <sys/stat.h>

namespace
{
// A message box shows the end of what ffmpeg said, where its error is.
constexpr int kFailureLines = 20;
// Below this a recording would stop within seconds on a full disk.
constexpr qint64 kMinimumFreeBytes = 16 * 1024 * 1024;
// About 11 MB of sound a source at most, all of it cut.
constexpr int kStandbyRenewal_ms = 60000;
// A source that stops delivering sends no levels: it is checked on a clock.
constexpr int kSilenceCheck_ms = 250;

QPair<quint64, quint64> folderIdentity(const QString &folder)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return {};
    return {quint64(info.st_dev), quint64(info.st_ino)};
}

} // namespace

Recording::Recording(QObject *parent) : QObject(parent)
{
    // Windows take these queued.
    qRegisterMetaType<RecordingFailure>();
    qRegisterMetaType<RecordingNotice>();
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
    setSoundSources(std::make_unique<ServerSoundSources>());
    connect(&m_picture, &PictureStream::lost, this, &Recording::onPictureLost);
    // Queued: measured on the track's thread.
    connect(&m_meter, &SoundMeter::measured, this, &Recording::onLevel, Qt::QueuedConnection);
    silenceCheck.setInterval(kSilenceCheck_ms);
    connect(&silenceCheck, &QTimer::timeout, this, &Recording::checkSilence);
}

Recording::~Recording()
{
    if (standby)
        standby->discard();
}

QString Recording::segmentFolder() const
{
    return SegmentFolder::path(options.outputFolder);
}

Recording::Failure Recording::soundProblem(const AudioDeviceListing &listing)
{
    if (!options.recordsSound())
        return Failure::None;
    if (listing.text().isEmpty())
        return Failure::ListingFailed;
    if (!listing.answered())
        return Failure::NoSoundServer;
    if (options.sound != SoundChoice::Microphone && !listing.hasSystemSound())
        return Failure::SystemSoundMissing;
    const QString microphone = listing.microphone();
    if (!microphone.isEmpty())
        micName = microphone;
    return Failure::None;
}

void Recording::setSoundSources(std::unique_ptr<SoundSources> sources)
{
    if (m_state != State::Idle)
        return;
    sounds = std::move(sources);
    connect(sounds.get(), &SoundSources::sourcesListed, this, &Recording::onSourcesListed);
    connect(sounds.get(), &SoundSources::serverLost, this, &Recording::onServerLost);
}

void Recording::prepareListed()
{
    // The options are set by then: the sound is started ahead of the start,
    // so the recording has it from its first frame.
    sounds->whenListed([this](const AudioDeviceListing &listing) { prepare(listing); });
}

void Recording::startListed()
{
    if (m_state != State::Idle || m_startPending)
        return;
    if (!options.recordsSound()) {
        start(AudioDeviceListing(QString()));
        return;
    }
    m_startPending = true;
    sounds->whenListed([this](const AudioDeviceListing &listing) {
        m_startPending = false;
        start(listing);
        if (std::exchange(m_stopWhenStarted, false))
            stop();
    });
}

void Recording::prepare(const AudioDeviceListing &listing)
{
    if (m_state != State::Idle)
        return;
    QString reason;
    openPicture(&reason); // a failure is told at the start
    if (!standby && soundProblem(listing) == Failure::None) {
        startStandby();
        followSources();
    }
}

bool Recording::openPicture(QString *error)
{
    return m_picture.open(options.region, segmentCommand().frameRate().toDouble(), error);
}

void Recording::start(const AudioDeviceListing &listing)
{
    if (m_state != State::Idle)
        return;
    const qint64 moment_us = PictureFrame::now_us();
    const Failure problem = soundProblem(listing);
    if (problem != Failure::None) {
        fail(problem);
        return;
    }
    followSources();
    QString reason;
    if (!openPicture(&reason)) {
        fail(RecordingFailure{Failure::NoPicture, {}, reason, false});
        return;
    }
    startSegment(moment_us);
}

RecordingFailure Recording::folderProblem() const
{
    const QString folder = segmentFolder();
    const QString shown = QFileInfo(folder).path();
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isWritable())
        return RecordingFailure{Failure::FolderUnusable, shown, {}, false};
    const qint64 available = FolderSpace::availableBytes(folder);
    if (available >= 0 && available < kMinimumFreeBytes)
        return RecordingFailure{Failure::DiskFull, shown, {}, false};
    return RecordingFailure();
}

QString Recording::nextSegmentName() const
{
    const QString timestamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"));
    // Numbered by the kept segments: a discarded empty piece frees its number.
    return QStringLiteral("%1@%2%3").arg(
        QStringLiteral("%1/%2 %3").arg(segmentFolder(), tr("Tavrix录屏"), timestamp),
        QString::number(m_segments.size()), options.format.extension);
}

void Recording::startSegment(qint64 moment_us)
{
    // Said before ffmpeg starts: its own complaint would name a segment file.
    const RecordingFailure problem = folderProblem();
    if (problem.kind != Failure::None) {
        fail(problem);
        return;
    }
    watchFolder();
    std::unique_ptr<SegmentCapture> segment = takeStandby();
    int code = FFmpegProcess::Success;
    if (segment) {
        code = segment->startPicture(segmentCommand(), &m_picture, moment_us);
    } else {
        segment = makeSegment();
        code = segment->start(&m_picture, moment_us);
    }
    if (code != FFmpegProcess::Success) {
        segment->discard();
        fail(Failure::DidNotStart);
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
    connect(current.get(), &SegmentCapture::pictureDidNotEnd, this,
            [this] { fail(Failure::DidNotEnd); });
    connect(current.get(), &SegmentCapture::runEndedByItself, this, &Recording::onRunEndedByItself);
    setState(State::Starting);
    emit segmentStarted();
}

std::unique_ptr<SegmentCapture> Recording::makeSegment()
{
    auto segment = std::make_unique<SegmentCapture>(nextSegmentName(), segmentCommand());
    if (recordsSound()) {
        if (!m_track) {
            m_track = std::make_unique<SoundTrack>();
            m_track->setMeter(&m_meter);
            connect(m_track.get(), &SoundTrack::finished, this, [this] {
                m_trackFinished = true;
                if (m_state == State::Stopping)
                    finishOnceEnded();
            });
        }
        segment->setSoundTrack(m_track.get());
    }
    return segment;
}

void Recording::startStandby()
{
    if (!recordsSound() || serverLost)
        return;
    if (folderProblem().kind != Failure::None)
        return; // said when the segment starts
    watchFolder();
    std::unique_ptr<SegmentCapture> segment = makeSegment();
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
    if (standby && (!standby->recordsSoundOf(segmentCommand()) ||
                    !standby->segment().endsWith(options.format.extension)))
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
    if (m_startPending) {
        m_stopWhenStarted = true;
    } else if (m_state == State::Pausing) {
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
    if (current->stop(moment_us) == FFmpegProcess::NotRunning)
        fail(Failure::AlreadyEnded);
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
    connect(segment, &SegmentCapture::pictureDidNotEnd, this, [this] {
        if (m_state != State::Finished && m_state != State::Failed)
            fail(Failure::DidNotEnd);
    });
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
    // Kept ahead of the next one, whose number follows; the recording ends
    // only once its picture run has written the rest.
    retire(ended.release());
    if (code == FFmpegProcess::NotRunning)
        fail(Failure::AlreadyEnded);
    else
        startSegment(moment_us);
}

void Recording::followSources()
{
    if (recordsSound())
        sounds->follow();
}

void Recording::onSourcesListed(const QStringList &names)
{
    if (m_state == State::Finished || m_state == State::Failed)
        return;
    const bool back = std::exchange(serverLost, false);
    const CaptureCommand command = chosenCommand();
    const QString systemSound = command.deviceOf(SoundSource::System);
    const QList<SoundSource> lostBefore = back ? lostBeforeServer : lostSources;
    if (back) {
        failedSources.clear();
        if (m_state != State::Idle) {
            RecordingNotice notice;
            notice.kind = RecordingNotice::Kind::ServerBack;
            notice.at_us = recorded_us();
            tell(notice);
        }
        if (command.soundSources().contains(SoundSource::System) && !names.contains(systemSound))
            reloadSystemSound();
    }
    lostSources.clear();
    for (SoundSource source : command.soundSources())
        if (!names.contains(command.deviceOf(source)) || failedSources.contains(source))
            lostSources << source;
    // Loaded again, it comes back as it was before the server went.
    const bool systemQuiet = reloadingSystemSound;
    if (reloadingSystemSound && !lostSources.contains(SoundSource::System))
        reloadingSystemSound = false;
    for (SoundSource source : command.soundSources()) {
        const bool lost = lostSources.contains(source);
        if (lost == lostBefore.contains(source) || (source == SoundSource::System && systemQuiet))
            continue;
        RecordingNotice notice;
        notice.kind = lost ? RecordingNotice::Kind::SourceLost : RecordingNotice::Kind::SourceBack;
        notice.at_us = recorded_us();
        notice.source = source;
        notice.device = command.deviceOf(source);
        tell(notice);
    }
    applySources();
}

void Recording::onServerLost()
{
    if (serverLost || m_state == State::Finished || m_state == State::Failed)
        return;
    serverLost = true;
    lostBeforeServer = lostSources;
    lostSources = chosenCommand().soundSources();
    if (m_state != State::Idle) {
        RecordingNotice notice;
        notice.kind = RecordingNotice::Kind::ServerLost;
        notice.at_us = recorded_us();
        tell(notice);
    }
    applySources();
}

void Recording::applySources()
{
    const CaptureCommand command = segmentCommand();
    if (m_state == State::Recording && !current->recordsSoundOf(command)) {
        switchSegment();
    } else if ((m_state == State::Paused || m_state == State::Idle) && standby &&
               !standby->recordsSoundOf(command)) {
        dropStandby();
        startStandby();
    } else if (m_state == State::Paused && !standby) {
        startStandby(); // the server is back
    }
}

void Recording::reloadSystemSound()
{
    if (reloadingSystemSound)
        return;
    reloadingSystemSound = true;
    // pactl may take long on a server that is still coming up: beside the
    // event loop. Its new source is told by the server's own events.
    QPointer<Recording> self(this);
    QThread *loader = QThread::create([self] {
        const bool loaded = SoundServer::loadSystemSoundSource(false);
        QMetaObject::invokeMethod(qApp, [self, loaded] {
            if (!self || loaded || !self->reloadingSystemSound)
                return;
            qWarning("The system-sound source could not be loaded again");
            self->reloadingSystemSound = false;
            if (self->m_state == State::Finished || self->m_state == State::Failed ||
                self->m_state == State::Idle)
                return;
            RecordingNotice notice;
            notice.kind = RecordingNotice::Kind::SourceLost;
            notice.at_us = self->recorded_us();
            notice.source = SoundSource::System;
            notice.device = self->chosenCommand().deviceOf(SoundSource::System);
            self->tell(notice);
        });
    });
    connect(loader, &QThread::finished, loader, &QObject::deleteLater);
    loader->start();
}

CaptureCommand Recording::chosenCommand() const
{
    CaptureCommand command;
    command.region = options.region;
    command.quality = options.quality;
    command.micName = micName;
    command.watermark = &options.watermark;
    command.watermarkPicture = options.watermarkPicture;
    command.sound = options.sound;
    return command;
}

CaptureCommand Recording::segmentCommand() const
{
    CaptureCommand segment = chosenCommand();
    const QList<SoundSource> sources = segment.soundSources();
    const bool system =
        sources.contains(SoundSource::System) && !lostSources.contains(SoundSource::System);
    const bool microphone =
        sources.contains(SoundSource::Microphone) && !lostSources.contains(SoundSource::Microphone);
    if (system != sources.contains(SoundSource::System) ||
        microphone != sources.contains(SoundSource::Microphone))
        segment.sound = system && microphone ? SoundChoice::Both
                        : system             ? SoundChoice::System
                        : microphone         ? SoundChoice::Microphone
                                             : SoundChoice::None;
    return segment;
}

void Recording::watchFolder()
{
    const QString folder = segmentFolder();
    if (!folderWatch.directories().contains(folder)) {
        folderWatch.addPath(folder);
        watchedFolder = folderIdentity(folder);
    }
}

bool Recording::keptFilesGone() const
{
    const QString folder = segmentFolder();
    if (folderIdentity(folder) != watchedFolder)
        return true;
    // A folder whose removal failed half-way (a file made in it meanwhile)
    // stays, without what was in it; its number may come again for a new one.
    for (const QString &segment : m_segments)
        if (!QFileInfo::exists(segment))
            return true;
    for (const SegmentCapture *segment : {current.get(), standby.get()})
        if (segment && !QFileInfo::exists(SegmentTiming::filePath(segment->segment())))
            return true;
    return false;
}

void Recording::onFolderChanged()
{
    const QString folder = segmentFolder();
    if (m_state == State::Finished || m_state == State::Failed)
        return;
    if (!keptFilesGone()) {
        watchFolder(); // a folder made again is watched anew
        return;
    }
    // Every segment in it went with it; the recording goes on in the
    // folder made again.
    const qint64 now_us = recorded_us();
    const qint64 lost_us = now_us - m_keptSince_us;
    m_keptSince_us = now_us;
    m_segments.clear();
    for (SegmentCapture *segment : qAsConst(ending))
        segment->discard();
    if (!folderWatch.directories().isEmpty())
        folderWatch.removePaths(folderWatch.directories());
    QDir().mkpath(folder);
    if (m_state != State::Idle) {
        RecordingNotice notice;
        notice.kind = RecordingNotice::Kind::FolderLost;
        notice.at_us = now_us;
        notice.lost_us = lost_us;
        tell(notice);
    }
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

void Recording::onPictureLost(PictureLoss why)
{
    if (m_state == State::Idle || m_state == State::Stopping || m_state == State::Finished ||
        m_state == State::Failed)
        return;
    // What was recorded until then is saved as at a stop.
    RecordingNotice notice;
    notice.kind = why == PictureLoss::AreaOffScreen ? RecordingNotice::Kind::AreaOffScreen
                  : why == PictureLoss::GrabFailing ? RecordingNotice::Kind::PictureFailing
                                                    : RecordingNotice::Kind::ShareEnded;
    notice.at_us = recorded_us();
    tell(notice);
    stop();
}

qint64 Recording::recorded_us() const
{
    const bool running = current && current->hasPicture() &&
                         (m_state == State::Recording || m_state == State::Starting);
    return m_endedSpan_us + (running ? PictureFrame::now_us() - current->start_us() : 0);
}

void Recording::tell(RecordingNotice notice)
{
    // A source gone is told as gone, never also as silent.
    using Kind = RecordingNotice::Kind;
    const QList<SoundSource> all{SoundSource::System, SoundSource::Microphone};
    if (notice.kind == Kind::SourceLost || notice.kind == Kind::ServerLost)
        for (SoundSource source : notice.kind == Kind::ServerLost ? all : QList{notice.source})
            m_silence.sourceLost(source);
    else if (notice.kind == Kind::SourceBack || notice.kind == Kind::ServerBack)
        for (SoundSource source : notice.kind == Kind::ServerBack ? all : QList{notice.source})
            m_silence.sourceBack(source, notice.at_us);
    m_notices << notice;
    emit noticed(notice);
}

void Recording::onLevel(const SoundLevel &level)
{
    emit levelMeasured(level);
    if (m_state == State::Recording)
        for (const RecordingNotice &notice : m_silence.heard(level, recorded_us()))
            tell(notice);
}

void Recording::checkSilence()
{
    if (m_state == State::Recording)
        for (const RecordingNotice &notice : m_silence.check(recorded_us()))
            tell(notice);
}

void Recording::stopWatching()
{
    sounds->stopFollowing();
    if (!folderWatch.directories().isEmpty())
        folderWatch.removePaths(folderWatch.directories());
}

void Recording::finishOnceEnded()
{
    if (!ending.isEmpty())
        return;
    if (m_track && !m_trackFinished) {
        // The sound encoded meanwhile is checked against the segments kept;
        // saving copies it, or joins the runs' files when it cannot serve.
        m_track->finish(m_segments);
        return;
    }
    stopWatching();
    m_picture.close();
    setState(State::Finished);
    emit finished(m_segments);
}

QString Recording::runComplaint() const
{
    // What ffmpeg said after its banner, without its progress reports.
    QString text = current->endedRun()->transcript();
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
    return lines.mid(qMax(0, lines.size() - kFailureLines)).join(QLatin1Char('\n'));
}

void Recording::onRunEndedByItself()
{
    const FFmpegProcess *run = current->endedRun();
    const QString complaint = runComplaint();
    const bool diskFull = run->tail().contains(QStringLiteral("No space left on device")) ||
                          run->transcript().contains(QStringLiteral("No space left on device"));
    if (current->endedRunIsSound() && !run->crashed() && !run->didNotStart() && !diskFull) {
        // Its source went, or its server: the recording goes on, silent in
        // its place, once the server has said which.
        qInfo().noquote() << QStringLiteral("A sound run ended by itself:") << complaint;
        if (!serverLost && !failedSources.contains(current->endedRunSource()))
            failedSources << current->endedRunSource();
        sounds->check();
        return;
    }
    // What ffmpeg said is for the log: the user is told what happened.
    RecordingFailure failure{Failure::RunFailed, {}, complaint, false};
    qWarning().noquote() << QStringLiteral("A run ended by itself:") << complaint;
    if (run->didNotStart()) {
        failure = RecordingFailure{Failure::DidNotStart, {}, {}, false};
    } else if (run->crashed()) {
        // Killed from outside, ffmpeg says nothing; what it wrote stays on disk.
        failure = RecordingFailure{Failure::RunKilled, segmentFolder(), {}, false};
    } else if (diskFull) {
        failure = RecordingFailure{Failure::DiskFull, options.outputFolder, {}, true};
    }
    // The other runs end too; what they wrote stays for the next start to offer.
    current->stop(PictureFrame::now_us());
    fail(failure);
}

void Recording::fail(const RecordingFailure &failure)
{
    stopWatching();
    dropStandby();
    m_picture.close();
    m_failure = failure;
    setState(State::Failed);
    emit failed(failure);
}

void Recording::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    if (state == State::Recording && !std::exchange(m_silenceWatched, true)) {
        m_silence.start(segmentCommand().soundSources());
        silenceCheck.start();
    } else if (state == State::Finished || state == State::Failed) {
        silenceCheck.stop();
    }
    emit stateChanged(state);
}
