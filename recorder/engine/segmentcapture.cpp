#include "engine/segmentcapture.h"

#include "engine/ffmpegprocess.h"

#include <QFile>
#include <QTimer>

namespace
{
// Past this a sound run that was asked to end is ended.
constexpr int kSoundEndDeadline_ms = 5000;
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

SegmentCapture::~SegmentCapture() = default;

int SegmentCapture::start()
{
    // The picture first: it is what must not be late.
    const int code = startPicture(m_command);
    return code == FFmpegProcess::Success ? startSound() : code;
}

int SegmentCapture::startSound()
{
    for (SoundSource source : m_command.soundSources()) {
        Run sound;
        sound.source = source;
        const int code = startRun(
            std::move(sound),
            m_command.soundCommand(source, SegmentTiming::soundPath(m_segment, source)));
        if (code != FFmpegProcess::Success)
            return code;
    }
    return FFmpegProcess::Success;
}

int SegmentCapture::startPicture(const CaptureCommand &command)
{
    m_command = command;
    m_timing.frameRate = command.frameRate();
    Run picture;
    picture.picture = true;
    return startRun(std::move(picture), command.pictureCommand(m_segment));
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

int SegmentCapture::startRun(Run run, const FFmpegCommand &command)
{
    run.process = std::make_unique<FFmpegProcess>();
    // Sound is buffered by the sound server; a late frame is lost.
    run.process->setLowPriority(!run.picture);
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
        [this, &started](const QString &text) { onOutput(started, text); },
        Qt::QueuedConnection);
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
            if (run.picture)
                m_timing.pictureStart = start;
            else
                m_timing.soundStarts.insert(run.source, start);
            saveTiming();
        }
    }
    if (!run.picture)
        return;
    emit pictureOutput(text);
    // ffmpeg describes its output once the first frame is encoded.
    if (!m_firstFrameSeen && run.started &&
        run.process->transcript().contains(QStringLiteral("Output #0"))) {
        m_firstFrameSeen = true;
        emit firstFrame();
    }
}

int SegmentCapture::stop()
{
    stopping = true;
    int result = FFmpegProcess::Success;
    for (const Run &run : runs)
        if (run.picture && !run.process->isRunning() && !run.finished)
            result = FFmpegProcess::NotRunning; // it had ended by itself, unnoticed so far
    // A sound run still opening its device does not read "q" yet, and has
    // recorded nothing worth waiting for; before the first frame nothing is.
    bool soundEnding = false;
    for (Run &run : runs) {
        if (m_firstFrameSeen && (run.started || run.picture)) {
            run.process->requestStop();
            soundEnding = soundEnding || !run.picture;
        } else {
            run.process->abort();
        }
    }
    // Every run that ends reports it (queued), also those ended here. Only
    // the picture is waited for. A sound run ends once the sound server
    // hands over its last block, which a coarse device holds for seconds:
    // the next segment must not wait for that.
    for (Run &run : runs)
        if (run.picture && run.process->stop() == FFmpegProcess::DidNotEnd)
            result = FFmpegProcess::DidNotEnd;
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
        m_timing.frames = SegmentTiming::lastFrameCount(run.process->tail());
        if (!m_firstFrameSeen && m_timing.frames > 0)
            m_firstFrameSeen = true;
        saveTiming();
    }
    if (!stopping) {
        if (!m_endedRun) {
            m_endedRun = run.process.get();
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
    for (Run &run : runs)
        run.process->abort();
    QFile::remove(m_segment);
    for (const QString &file : SegmentTiming::companions(m_segment))
        QFile::remove(file);
}
