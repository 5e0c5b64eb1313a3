/*
 * Measures the levels of the chosen sources without recording them: start() asks for the device
 * listing, startRuns() opens a pipe and an ffmpeg process per source, and read() passes what
 * arrives to the meter. The listing may answer after a stop() or a newer start(), so its handler
 * carries the generation it was asked under and does nothing once that has moved on.
 */
#include "engine/soundpreview.h"

#include "engine/audiodevicelisting.h"
#include "engine/capturecommand.h"
#include "engine/ffmpegprocess.h"
#include "engine/serversoundsources.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// Levels need no more: a quarter of the work of the recorded rate.
constexpr int kPreviewRate = 12000;
constexpr int kFrameBytes = 2 * int(sizeof(qint16));
} // namespace

SoundPreview::SoundPreview(QObject *parent)
    : QObject(parent), m_sounds(std::make_unique<ServerSoundSources>())
{
    connect(&m_meter, &SoundMeter::measured, this, &SoundPreview::levelMeasured);
}

SoundPreview::~SoundPreview()
{
    // Run closes no descriptor by itself, so stop() must end the runs before the list goes.
    stop();
}

void SoundPreview::start(SoundChoice choice)
{
    // While the listing is pending there are no runs and this stays true, so the same choice asked
    // again keeps waiting for it.
    bool allRunning = true;
    for (const Run &run : m_runs)
        allRunning = allRunning && run.process->isRunning();
    if (isRunning() && allRunning && choice == m_choice)
        return;
    stop();
    m_choice = choice;
    if (choice == SoundChoice::None) {
        m_sources.clear();
        emit sourcesListed(m_sources);
        return;
    }
    // Set before the call, because the handler may run inside whenListed() and clear it.
    m_listing = true;
    const int generation = m_generation;
    m_sounds->whenListed([this, generation](const AudioDeviceListing &listing) {
        if (generation != m_generation)
            return;
        m_listing = false;
        startRuns(listing.microphone(), listing.answered());
    });
}

void SoundPreview::startRuns(const QString &micName, bool answered)
{
    CaptureCommand command;
    command.sound = m_choice;
    command.micName = micName;
    m_sources = answered ? command.soundSources() : QList<SoundSource>();
    emit sourcesListed(m_sources);
    for (SoundSource source : qAsConst(m_sources)) {
        int ends[2] = {-1, -1};
        if (pipe2(ends, O_CLOEXEC) != 0)
            continue;
        // The notifier's lambda below keeps a reference to this Run; std::list leaves it valid
        // while others are added.
        Run &run = m_runs.emplace_back();
        run.source = source;
        run.process = std::make_unique<FFmpegProcess>();
        run.process->setLowPriority(true);
        run.process->passDescriptor(ends[1], CaptureCommand::kSoundOutputFd);
        const int code = run.process->start(FFmpegCommand::ffmpeg(
            {QStringLiteral("-f"), QStringLiteral("pulse"), QStringLiteral("-fragment_size"),
             QStringLiteral("1920"), QStringLiteral("-i"), command.deviceOf(source),
             QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-ar"),
             QString::number(kPreviewRate), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"),
             QStringLiteral("-flush_packets"), QStringLiteral("1"), QStringLiteral("-f"),
             QStringLiteral("s16le"),
             QStringLiteral("pipe:%1").arg(CaptureCommand::kSoundOutputFd)}));
        ::close(ends[1]);
        // This process's copy of the write end is closed by now; left open, read() would never see
        // the end of the stream.
        run.fd = ends[0];
        if (code != FFmpegProcess::Success) {
            endRun(run);
            m_runs.pop_back();
            continue;
        }
        fcntl(run.fd, F_SETFL, fcntl(run.fd, F_GETFL) | O_NONBLOCK);
        run.notifier = std::make_unique<QSocketNotifier>(run.fd, QSocketNotifier::Read);
        connect(run.notifier.get(), &QSocketNotifier::activated, this, [this, &run] { read(run); });
    }
}

void SoundPreview::read(Run &run)
{
    char chunk[16 * 1024];
    for (;;) {
        const ssize_t n = ::read(run.fd, chunk, sizeof chunk);
        if (n > 0) {
            run.partial.append(chunk, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // At the end of the stream the descriptor stays readable, so a notifier left on would fire
        // without pause.
        if (n == 0 || errno != EAGAIN)
            run.notifier->setEnabled(false); // the run has ended: its levels with it
        break;
    }
    // A read can end inside a frame: of 4098 bytes, 4096 go to the meter as 1024 frames and 2 wait
    // for the next read.
    const int whole = run.partial.size() / kFrameBytes * kFrameBytes;
    m_meter.feed(run.source, reinterpret_cast<const qint16 *>(run.partial.constData()),
                 size_t(whole / kFrameBytes), kPreviewRate);
    run.partial.remove(0, whole);
}

void SoundPreview::endRun(Run &run)
{
    // The notifier goes first, as it must not watch a descriptor that is closed.
    run.notifier.reset();
    if (run.process)
        run.process->abort();
    if (run.fd >= 0)
        ::close(run.fd);
    run.fd = -1;
}

void SoundPreview::stop()
{
    ++m_generation;
    m_listing = false;
    for (Run &run : m_runs)
        endRun(run);
    m_runs.clear();
    m_meter.reset();
}
