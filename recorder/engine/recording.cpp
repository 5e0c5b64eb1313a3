#include "engine/recording.h"

#include "engine/audiodevicelisting.h"
#include "engine/ffmpegprocess.h"
#include "engine/segmentcapture.h"
#include "engine/segmentfolder.h"
#include "engine/serversoundsources.h"
#include "engine/soundtrack.h"

#include <folderspace.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <utility>

namespace
{
// Below this a recording would stop within seconds on a full disk.
constexpr qint64 kMinimumFreeBytes = 16 * 1024 * 1024;
// About 11 MB of sound a source at most, all of it cut.
constexpr int kStandbyRenewal_ms = 60000;
// A source that stops delivering sends no levels: it is checked on a clock.
constexpr int kSilenceCheck_ms = 250;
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
        // An empty listing will do: soundProblem() returns before looking at it when no sound is
        // recorded.
        start(AudioDeviceListing(QString()));
        return;
    }
    // The state stays Idle until the listing comes. This flag keeps a second start from being
    // queued and lets stop() leave its wish in m_stopWhenStarted.
    m_startPending = true;
    sounds->whenListed([this](const AudioDeviceListing &listing) {
        m_startPending = false;
        start(listing);
        // The wish is cleared as it is read. When the start failed, stop() finds the state Failed
        // and does nothing.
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
    // Called both ahead of the start and at it: PictureStream::open() returns at once if the
    // source is already open for this area and rate, and opens a new one if it was lost in
    // between.
    return m_picture.open(options.region, segmentCommand().frameRate().toDouble(), error);
}

void Recording::start(const AudioDeviceListing &listing)
{
    if (m_state != State::Idle)
        return;
    // Taken before the checks and the opening of the picture, so the time they need does not move
    // the start of the segment.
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

// The arguments go into each pattern in a single arg() call, so a percent sign with a digit in the
// folder's path is not taken for a placeholder. With two segments kept, the number after the @ is
// 2.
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
    // Disconnected first, so nothing it still signals leads back into this object.
    standby->disconnect(this);
    standby->discard();
    // It may be in the middle of telling that a run ended.
    standby.release()->deleteLater();
}

// Hands over the standby, or null when there is none or it no longer fits: its sound sources must
// be those of the next segment and its file must have the chosen format's extension. The timer is
// stopped, or it would later act on a standby already in use.
std::unique_ptr<SegmentCapture> Recording::takeStandby()
{
    if (standby && (!standby->recordsSoundOf(segmentCommand()) ||
                    !standby->segment().endsWith(options.format.extension)))
        dropStandby();
    standbyRenewal.stop();
    // Its runEndedByItself still leads to dropStandby(); startSegment() connects the handlers of a
    // current segment.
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
    // The picture of the last segment may still be ending. The wish then waits in afterPause until
    // onPictureEnded() acts on it, and a later stop() replaces it.
    if (m_state == State::Paused)
        startSegment(PictureFrame::now_us());
    else if (m_state == State::Pausing)
        afterPause = AfterPause::Resume;
}

void Recording::stop()
{
    // What a stop means depends on how far the recording is: it is remembered while a start or a
    // pause is under way, ends the segment that runs, and goes straight to finishing when paused,
    // as no segment is current then.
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
    // The state is set before the segment is stopped, because onPictureEnded() ignores an end that
    // comes outside Pausing and Stopping.
    setState(ending);
    if (current->stop(moment_us) == FFmpegProcess::NotRunning)
        fail(Failure::AlreadyEnded);
}

void Recording::onPictureEnded()
{
    if (m_state != State::Pausing && m_state != State::Stopping)
        return;
    // Released rather than destroyed, as the segment is the sender of the signal being handled;
    // retire() takes it over.
    retire(current.release());
    if (m_state == State::Pausing) {
        // Paused has to be set before the wish is carried out, since resume() and stop() look at
        // the state.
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

// Takes ownership of a segment whose picture is over: counts its time, keeps or discards its file,
// and deletes it at once or when its last runs have ended.
void Recording::retire(SegmentCapture *segment)
{
    segment->disconnect(this);
    // A segment from 5000000 to 12500000 adds 7500000, which is 7.5 seconds; one without a picture
    // adds nothing.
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
        // Taken off the list first, because finishOnceEnded() does nothing while the list has
        // entries.
        ending.removeOne(segment);
        segment->deleteLater();
        if (m_state == State::Stopping)
            finishOnceEnded();
    });
}

// Ends the current segment and starts the next at one and the same moment, so the recorded time
// has no gap between them. Used when the sound sources in reach no longer match those being
// recorded.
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

void Recording::fail(const RecordingFailure &failure)
{
    stopWatching();
    dropStandby();
    m_picture.close();
    // Stored before the state changes, so a receiver of stateChanged can already read it.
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
