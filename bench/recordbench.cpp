// Records through the recording engine, or runs one segment's ffmpeg runs
// without it, and prints what it cost as "key value" lines. bench/run.sh runs
// it on a moving picture and reads ffmpeg's own log for the rest.
//
//   recordbench bar OUTPUT_DIR AUDIO_TYPE SEGMENTS SECONDS_EACH
//   recordbench direct OUTPUT_DIR AUDIO_TYPE SECONDS
#include "engine/audiodevicelisting.h"
#include "engine/capturecommand.h"
#include "engine/dlgconcat.h"
#include "engine/qvideoconfig.h"
#include "engine/screenfloating.h"
#include "engine/segmentcapture.h"
#include "support/recordingdriver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>

namespace
{

// Waits up to two minutes; a bench that hangs says where and stops.
template <typename Condition> void waitFor(Condition condition, const char *what)
{
    if (!QTest::qWaitFor(condition, 120000)) {
        std::fprintf(stderr, "gave up waiting for %s\n", what);
        std::exit(1);
    }
}

// Wall-clock seconds, the clock ffmpeg stamps grabbed frames with.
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

QByteArray peakRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0);
    return "?";
}

void mark(const char *step)
{
    std::printf("click %s %.6f\n", step, now());
    std::fflush(stdout);
}

void printCosts(double ownCpu, double ffmpegCpu, double recorded_s)
{
    std::printf("recorded_s %.3f\nrecorder_cpu_per_s %.4f\nffmpeg_cpu_per_s %.4f\n"
                "recorder_peak_rss_kb %s\n",
                recorded_s, ownCpu / recorded_s, ffmpegCpu / recorded_s, peakRssKb().constData());
}

int recordThroughBar(const QString &folder, int audioType, int segments, int segment_ms)
{
    QVideoConfig config;
    config.setOutputPath(folder);
    ScreenFloating bar;
    bar.setRegion(QRect());
    bar.setFormat(0);
    bar.setAudioType(audioType);
    bar.setQuality(1);
    bar.setConfig(config);
    bar.show();
    QTest::qWait(500);
    Recording &recording = bar.recording();

    const double ownBefore = cpuSeconds(RUSAGE_SELF);
    const double childrenBefore = cpuSeconds(RUSAGE_CHILDREN);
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
    }
    std::printf("stop_to_segments_s %.3f\n", now() - stopped);
    // Every ffmpeg has been waited for, so the children's account is complete.
    printCosts(cpuSeconds(RUSAGE_SELF) - ownBefore, cpuSeconds(RUSAGE_CHILDREN) - childrenBefore,
               segments * segment_ms / 1000.0);

    for (const QString &file : files)
        std::printf("segment %s\n", qPrintable(file));
    {
        // Even one segment is saved by the join: its sound lies beside it.
        const QString joined = folder + QStringLiteral("/joined.mp4");
        const double joinStart = now();
        DlgConcat concat(&config, joined, files);
        concat.exec();
        std::printf("join_s %.3f\njoin_result %s\nstop_to_file_s %.3f\njoined %s\n",
                    now() - joinStart, concat.errorText().isEmpty() ? "good" : "FAILED",
                    now() - stopped, qPrintable(joined));
    }
    return 0;
}

int recordDirectly(const QString &folder, int audioType, int duration_ms)
{
    CaptureCommand command;
    command.audioType = audioType;
    command.micName = AudioDeviceListing::run().microphone();
    const QString file = folder + QStringLiteral("/direct.mp4");
    SegmentCapture segment(file, command);
    QSignalSpy ended(&segment, &SegmentCapture::ended);
    const double childrenBefore = cpuSeconds(RUSAGE_CHILDREN);
    std::printf("launch %.6f\n", now());
    if (segment.start() != 0)
        return 1;
    QTest::qWait(duration_ms);
    const double stopped = now();
    segment.stop();
    waitFor([&] { return !ended.isEmpty(); }, "the runs to end");
    std::printf("stop_to_file_s %.3f\n", now() - stopped);
    printCosts(0, cpuSeconds(RUSAGE_CHILDREN) - childrenBefore, duration_ms / 1000.0);
    std::printf("segment %s\n", qPrintable(file));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString mode = arguments.value(1);
    const QString folder = arguments.value(2);
    const int audioType = arguments.value(3).toInt();
    if (mode == QLatin1String("bar") && arguments.size() == 6)
        return recordThroughBar(folder, audioType, arguments.value(4).toInt(),
                                arguments.value(5).toInt() * 1000);
    if (mode == QLatin1String("direct") && arguments.size() == 5)
        return recordDirectly(folder, audioType, arguments.value(4).toInt() * 1000);
    std::fprintf(stderr, "usage: recordbench bar OUTPUT_DIR AUDIO_TYPE SEGMENTS SECONDS_EACH\n"
                         "       recordbench direct OUTPUT_DIR AUDIO_TYPE SECONDS\n");
    return 2;
}
