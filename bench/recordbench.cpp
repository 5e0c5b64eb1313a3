// Records through the recording engine and prints what it cost as "key value"
// lines, or prints the commands of one segment's ffmpeg runs for run.py's
// plain-ffmpeg rows. bench/run.sh runs it on a moving picture and reads
// ffmpeg's own log for the rest.
//
//   recordbench bar OUTPUT_DIR AUDIO_TYPE SEGMENTS SECONDS_EACH [PAUSE_SECONDS]
//   recordbench commands OUTPUT_FILE
#include "engine/capturecommand.h"
#include "engine/qvideoconfig.h"
#include "engine/recordingoptions.h"
#include "support/recordingdriver.h"
#include "windows/dlgconcat.h"
#include "windows/screenfloating.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

namespace
{

// Wall-clock seconds, the clock ffmpeg stamps grabbed frames and sound with.
double now()
{
    timespec time{};
    clock_gettime(CLOCK_REALTIME, &time);
    return time.tv_sec + time.tv_nsec / 1e9;
}

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

QByteArray statusKb(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith(field))
                return line.mid(field.size()).trimmed().split(' ').value(0);
    return "?";
}

// Children of every thread of this process that have not been reaped yet.
// RUSAGE_CHILDREN holds only reaped ones, so the figures wait for these.
QStringList liveChildren()
{
    QStringList children;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile list(tasks.filePath(task + QStringLiteral("/children")));
        if (list.open(QIODevice::ReadOnly))
            children
                << QString::fromLatin1(list.readAll()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    return children;
}

void mark(const char *step)
{
    std::printf("click %s %.6f\n", step, now());
    std::fflush(stdout);
}

int recordThroughBar(const QString &folder, int audioType, int segments, int segment_ms,
                     int pause_ms)
{
    // Every child counts whole, from the standby sound runs the bar starts
    // when it opens to the join.
    const double childrenBefore = cpuSeconds(RUSAGE_CHILDREN);
    ScreenFloating bar;
    RecordingOptions options;
    options.sound = SoundChoice(audioType);
    options.outputFolder = folder;
    bar.setOptions(options);
    bar.show();
    QTest::qWait(500);
    Recording &recording = bar.recording();

    // This process from the start click on: the bar's own first paint is
    // the program's start-up, not the recording.
    const double ownBefore = cpuSeconds(RUSAGE_SELF);
    double stopped = 0;
    QStringList files;
    for (int segment = 0; segment < segments; ++segment) {
        mark(segment == 0 ? "btn_start" : "btn_continue");
        QString error;
        if (!RecordingDriver::begin(recording, &error)) {
            std::fprintf(stderr, "recording failed: %s\n", qPrintable(error));
            return 1;
        }
        QTest::qWait(segment_ms);
        const bool last = segment + 1 == segments;
        stopped = now();
        mark(last ? "btn_stop" : "btn_pause");
        if (!(last ? RecordingDriver::stop(recording, &files)
                   : RecordingDriver::pause(recording))) {
            std::fprintf(stderr, "gave up waiting for the end of a segment\n");
            return 1;
        }
        if (!last && pause_ms > 0) {
            // run.py reads the screen in the pause (the flashes' clock).
            std::printf("paused %.6f\n", now());
            std::fflush(stdout);
            QTest::qWait(pause_ms);
        }
    }
    const double segmentsDone = now();
    std::printf("stop_to_segments_s %.3f\n", segmentsDone - stopped);
    // The join may remove the segments; hard links keep them for the figures
    // by segment (a link costs next to nothing).
    const QString kept = folder + QStringLiteral("/kept");
    QDir().mkpath(kept);
    for (const QString &file : files) {
        const QString link = kept + QLatin1Char('/') + QFileInfo(file).fileName();
        if (::link(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()) == 0)
            std::printf("segment %s\n", qPrintable(link));
        else
            std::printf("segment %s\n", qPrintable(file));
    }
    std::fflush(stdout);
    const double ownRecording = cpuSeconds(RUSAGE_SELF) - ownBefore;
    {
        // Even one segment is saved by the join: its sound lies beside it.
        const QString joined = folder + QStringLiteral("/joined.mp4");
        const double joinStart = now();
        QVideoConfig config;
        config.setOutputPath(folder);
        DlgConcat concat(&config, joined, files);
        concat.exec();
        const double joinEnd = now();
        std::printf("join_s %.3f\njoin_result %s\nstop_to_file_s %.3f\njoined %s\n",
                    joinEnd - joinStart, concat.errorText().isEmpty() ? "good" : "FAILED",
                    joinEnd - stopped, qPrintable(joined));
    }
    // The sound runs of the last segment, and any standby, may still be
    // ending: RUSAGE_CHILDREN counts a child only once it has been reaped.
    if (!QTest::qWaitFor([] { return liveChildren().isEmpty(); }, 60000))
        std::printf("warning children still running, not counted: %s\n",
                    qPrintable(liveChildren().join(QLatin1Char(' '))));
    const double recorded_s = segments * segment_ms / 1000.0;
    std::printf("recorded_s %.3f\nrecorder_cpu_per_s %.4f\nrecorder_cpu_recording_per_s %.4f\n"
                "ffmpeg_cpu_per_s %.4f\nrecorder_peak_rss_kb %s\nrecorder_rss_kb %s\n",
                recorded_s, (cpuSeconds(RUSAGE_SELF) - ownBefore) / recorded_s,
                ownRecording / recorded_s,
                (cpuSeconds(RUSAGE_CHILDREN) - childrenBefore) / recorded_s,
                statusKb("VmHWM:").constData(), statusKb("VmRSS:").constData());
    return 0;
}

// The whole screen at the recommended quality without a watermark: what the
// program runs for the bench's full-screen rows.
int printCommands(const QString &file)
{
    CaptureCommand command;
    command.sound = SoundChoice(0);
    command.quality = Quality(1);
    const FFmpegCommand picture = command.pictureCommand(file);
    for (const QString &argument : picture.arguments)
        std::printf("picture %s\n", qPrintable(argument));
    const FFmpegCommand sound = command.soundCommand(SoundSource::System, file);
    for (const QString &argument : sound.arguments)
        std::printf("sound %s\n", qPrintable(argument));
    std::printf("frame_rate %s\n", qPrintable(command.frameRate()));
    std::printf("audio_rate %d\naudio_kbps %d\n", command.audioRate(), command.audioKbps());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString mode = arguments.value(1);
    if (mode == QLatin1String("bar") && (arguments.size() == 6 || arguments.size() == 7))
        return recordThroughBar(arguments.value(2), arguments.value(3).toInt(),
                                arguments.value(4).toInt(), arguments.value(5).toInt() * 1000,
                                arguments.value(6).toInt() * 1000);
    if (mode == QLatin1String("commands") && arguments.size() == 3)
        return printCommands(arguments.value(2));
    std::fprintf(stderr, "usage: recordbench bar OUTPUT_DIR AUDIO_TYPE SEGMENTS SECONDS_EACH "
                         "[PAUSE_SECONDS]\n"
                         "       recordbench commands OUTPUT_FILE\n");
    return 2;
}
