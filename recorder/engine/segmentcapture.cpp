#include "engine/segmentcapture.h"

#include "engine/ffmpegprocess.h"
#include "engine/picturefeed.h"
#include "engine/picturestream.h"
#include "engine/soundtrack.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

namespace
{
// Past this a sound run that was asked to end is ended.
constexpr int kSoundEndDeadline_ms = 5000;
// The encoder ends once it has read and written the last queued frames.
constexpr int kPictureEndDeadline_ms = 5000;
} // namespace

SegmentCapture::SegmentCapture(const QString &segment, const CaptureCommand &command,
                               QObject *parent)
    : QObject(parent), m_segment(segment), m_command(command)
{
    m_timing.frameRate = command.frameRate();
    m_timing.audioRate = command.audioRate();
    m_timing.audioKbps = command.audioKbps();
    m_timing.withSound = !command.soundSources().isEmpty();
}

SegmentCapture::~SegmentCapture()
{
    endPicture(); // the stream must not hand frames to a feed that is gone
}

void SegmentCapture::setSoundTrack(SoundTrack *track)
{
    m_track = track;
    m_trackId = track->addSegment(m_segment);
}

int SegmentCapture::start(PictureStream *stream, qint64 moment_us)
{
    // The picture first: it is what must not be late.
    const int code = startPicture(m_command, stream, moment_us);
    return code == FFmpegProcess::Success ? startSound() : code;
}

int SegmentCapture::startSound()
{
    for (SoundSource source : m_command.soundSources()) {
        // The track's copy of the samples comes over a pipe of their own.
        int ends[2] = {-1, -1};
        if (m_track && pipe2(ends, O_CLOEXEC) != 0)
            return FFmpegProcess::DidNotStart;
        Run sound;
        sound.source = source;
        const QString file = SegmentTiming::soundPath(m_segment, source);
        const int code =
            startRun(std::move(sound), m_command.soundCommand(source, file, m_track), ends[1]);
        if (m_track) {
            ::close(ends[1]);
            if (code == FFmpegProcess::Success)
                m_track->addRun(m_trackId, source, ends[0], m_command.audioRate());
            else
                ::close(ends[0]);
        }
        if (code != FFmpegProcess::Success)
            return code;
    }
    return FFmpegProcess::Success;
}

int SegmentCapture::startPicture(const CaptureCommand &command, PictureStream *stream,
                                 qint64 moment_us)
{
    m_command = command;
    m_timing.frameRate = command.frameRate();
    m_timing.pictureStart = double(moment_us) / 1e6;
    m_start_us = moment_us;
    m_feed = std::make_unique<PictureFeed>(command.frameRate().toDouble(), moment_us);
    QString error;
    if (!m_feed->open(&error)) {
        qWarning().noquote() << "Picture pipe:" << error;
        return FFmpegProcess::DidNotStart;
    }
    Run picture;
    picture.picture = true;
    picture.started = true; // its input is the recorder's own
    const int code =
        startRun(std::move(picture), command.pictureCommand(m_segment), m_feed->readEnd());
    m_feed->closeReadEnd(); // the encoder's end: its exit then ends our writes
    if (code != FFmpegProcess::Success)
        return code;
    if (m_track)
        m_track->beginSegment(m_trackId, moment_us, command);
    m_stream = stream;
    connect(stream, &PictureStream::firstFrame, this, [this] {
        if (!m_firstFrameSeen) {
            m_firstFrameSeen = true;
            emit firstFrame();
        }
    });
    stream->attach(m_feed.get(), moment_us);
    return FFmpegProcess::Success;
}

bool SegmentCapture::recordsSoundOf(const CaptureCommand &command) const
{
    const QList<SoundSource> sources = command.soundSources();
    if (sources != m_command.soundSources() || command.audioRate() != m_command.audioRate())
        return false;
    for (SoundSource source : sources)
        if (command.deviceOf(source) != m_command.deviceOf(source))
            return false;
    return true;
}

int SegmentCapture::startRun(Run run, const FFmpegCommand &command, int passedFd)
{
    run.process = std::make_unique<FFmpegProcess>();
    // Sound is buffered by the sound server; a late frame is lost.
    run.process->setLowPriority(!run.picture);
    if (passedFd >= 0)
        run.process->passDescriptor(passedFd, run.picture ? CaptureCommand::kPictureInputFd
                                                          : CaptureCommand::kSoundOutputFd);
    const int code = run.process->start(command);
    if (code != FFmpegProcess::Success) {
        runs.clear(); // ends what started
        return code;
    }
    Run &started = runs.emplace_back(std::move(run));
    saveTiming();
    // Queued, so a run's end is handled after stop() has returned.
    connect(
        started.process.get(), &FFmpegProcess::sig_readyRead, this,
        [this, &started](const QString &text) { onOutput(started, text); }, Qt::QueuedConnection);
    connect(
        started.process.get(), &FFmpegProcess::sig_finished, this,
        [this, &started] { onFinished(started); }, Qt::QueuedConnection);
    return FFmpegProcess::Success;
}

void SegmentCapture::onOutput(Run &run, const QString &text)
{
    if (!run.started) {
        const double start = SegmentTiming::inputStart(run.process->transcript());
        if (start != SegmentTiming::kUnknown) {
            run.started = true;
            // Read as the first sound arrives, so a later wall-clock step
            // cannot come between the stamp and its conversion.
            const double start_s = PictureFrame::fromWallClock_s(start);
            m_timing.soundStarts.insert(run.source, start_s);
            saveTiming();
            if (m_track && !m_discarded)
                m_track->setSoundStart(m_trackId, run.source, start_s);
        }
    }
    if (run.picture)
        emit pictureOutput(text);
}

void SegmentCapture::endPicture()
{
    if (m_stream) {
        disconnect(m_stream, nullptr, this, nullptr);
        m_stream->detach(m_end_us);
        m_stream = nullptr;
    }
}

int SegmentCapture::stop(qint64 moment_us)
{
    stopping = true;
    m_end_us = moment_us;
    endPicture();
    int result = FFmpegProcess::Success;
    for (const Run &run : runs)
        if (run.picture && !run.process->isRunning() && !run.finished)
            result = FFmpegProcess::NotRunning; // it had ended by itself, unnoticed so far
    // A sound run still opening its device does not read "q" yet, and has
    // recorded nothing worth waiting for; before the first frame nothing is.
    bool soundEnding = false;
    for (Run &run : runs) {
        if (!m_firstFrameSeen || !run.started) {
            if (run.picture)
                m_feed->abort();
            run.process->abort();
        } else if (!run.picture) {
            run.process->requestStop();
            soundEnding = true;
        }
    }
    // Every run that ends reports it (queued), also those ended here. The
    // picture ends once its last frames are written (pictureEnded()), which
    // is not waited for here: the windows keep answering meanwhile. A sound
    // run ends once the sound server hands over its last block, which a
    // coarse device holds for seconds: the next segment must not wait for it.
    QTimer::singleShot(kPictureEndDeadline_ms, this, [this] {
        for (Run &run : runs)
            if (run.picture && !run.finished && run.process->isRunning()) {
                run.process->abort();
                emit pictureDidNotEnd();
            }
    });
    if (soundEnding)
        QTimer::singleShot(kSoundEndDeadline_ms, this, [this] {
            for (Run &run : runs)
                if (!run.picture)
                    run.process->abort(); // what it wrote stays readable
        });
    return result;
}

bool SegmentCapture::hasEnded() const
{
    for (const Run &run : runs)
        if (!run.finished)
            return false;
    return true;
}

void SegmentCapture::onFinished(Run &run)
{
    if (run.finished)
        return;
    run.finished = true;
    if (run.picture) {
        endPicture();
        m_feed->abort(); // what was not written by now has nowhere to go
        m_feed->join();
        // A picture whose run ended otherwise than cleanly is measured from
        // its file when it is saved.
        const qint64 spanned = run.process->exitedCleanly() ? m_feed->slotCount() : -1;
        m_timing.frames = spanned;
        if (spanned > 0)
            m_timing.pictureStart =
                double(m_start_us) / 1e6 + m_feed->firstSlot() / m_command.frameRate().toDouble();
        m_timing.dropped = m_feed->dropped();
        // Said for every segment, so a lossless one is told apart from a log cut short.
        qInfo().noquote() << QStringLiteral("%1: %2 frames dropped (the encoder was behind)")
                                 .arg(QFileInfo(m_segment).fileName())
                                 .arg(m_feed->dropped());
        saveTiming();
        if (m_track && !m_discarded)
            m_track->endSegment(m_trackId, m_timing);
    }
    if (!stopping) {
        if (!m_endedRun) {
            m_endedRun = run.process.get();
            m_endedPicture = run.picture;
            m_endedSource = run.source;
            emit runEndedByItself();
        }
        return;
    }
    if (run.picture)
        emit pictureEnded();
    if (hasEnded())
        emit ended();
}

void SegmentCapture::saveTiming()
{
    if (!m_discarded) // a run's report still queued must not bring it back
        m_timing.save(m_segment);
}

void SegmentCapture::discard()
{
    stopping = true; // its runs' ends are no failure
    m_discarded = true;
    if (m_track)
        m_track->discardSegment(m_trackId);
    endPicture();
    if (m_feed)
        m_feed->abort();
    for (Run &run : runs)
        run.process->abort();
    QFile::remove(m_segment);
    for (const QString &file : SegmentTiming::companions(m_segment))
        QFile::remove(file);
}
