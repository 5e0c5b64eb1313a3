// Records a moving full-screen picture through the recording bar and, in the
// same run, with the same ffmpeg command started directly, then prints what
// each cost. Run through record-bench.sh, which provides the picture.
#include "engine/audiodevicelisting.h"
#include "engine/capturecommand.h"
#include "engine/dlgconcat.h"
#include "engine/qvideoconfig.h"
#include "engine/screenfloating.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

namespace
{

constexpr int kSegments = 5;
constexpr int kSegment_ms = 4000;
constexpr int kDirect_ms = kSegments * kSegment_ms;

// Waits up to a minute; a bench that hangs says where and stops.
template <typename Condition> void waitFor(Condition condition, const char *what)
{
    if (!QTest::qWaitFor(condition, 60000)) {
        std::fprintf(stderr, "gave up waiting for %s\n", what);
        std::exit(1);
    }
}

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of the running ffmpeg children, read from /proc.
double ffmpegChildCpu()
{
    double total = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task) + QStringLiteral("/children"));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &pid : children.readAll().split(' ')) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid.trimmed())));
            if (pid.trimmed().isEmpty() || !stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = stat.readAll();
            if (!text.contains("(ffmpeg)"))
                continue;
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            total += (fields.value(11).toDouble() + fields.value(12).toDouble()) /
                     double(sysconf(_SC_CLK_TCK));
        }
    }
    return total;
}

QString peakRss()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return QString::fromLatin1(line.mid(6).trimmed());
    return QStringLiteral("?");
}

QString lastMatch(const QString &text, const QString &pattern)
{
    QString last;
    QRegularExpressionMatchIterator all = QRegularExpression(pattern).globalMatch(text);
    while (all.hasNext())
        last = all.next().captured(1);
    return last;
}

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(-1);
    return QString::fromUtf8(process.readAll());
}

// Frames in the file and how many of them show something new.
void frames(const QStringList &files, int *all, int *distinct, double *duration_s)
{
    *all = *distinct = 0;
    *duration_s = 0;
    for (const QString &file : files) {
        *all += run(QStringLiteral("ffprobe"),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                     QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                     QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_frames"),
                     QStringLiteral("-of"), QStringLiteral("csv=p=0"), file})
                    .trimmed()
                    .toInt();
        *duration_s += run(QStringLiteral("ffprobe"),
                           {QStringLiteral("-v"), QStringLiteral("error"),
                            QStringLiteral("-show_entries"), QStringLiteral("format=duration"),
                            QStringLiteral("-of"), QStringLiteral("csv=p=0"), file})
                           .trimmed()
                           .toDouble();
        // Duplicated frames are dropped by mpdecimate; what remains was new.
        const QString kept =
            run(QStringLiteral("ffmpeg"),
                {QStringLiteral("-i"), file, QStringLiteral("-vf"), QStringLiteral("mpdecimate"),
                 QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
        *distinct += lastMatch(kept, QStringLiteral("frame=\\s*(\\d+)")).toInt();
    }
}

bool showsTime(const ScreenFloating &bar)
{
    static const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
    return time.match(bar.findChild<QLabel *>(QStringLiteral("text_time"))->text()).hasMatch();
}

qint64 clickAndWaitForTime(ScreenFloating &bar, const char *name)
{
    QElapsedTimer latency;
    latency.start();
    QTest::mouseClick(bar.findChild<QPushButton *>(QLatin1String(name)), Qt::LeftButton);
    waitFor([&bar] { return showsTime(bar); }, "the first time report");
    return latency.elapsed();
}

void printFrames(const char *who, const QStringList &files, double cpu_s, double recorded_s)
{
    int all = 0, distinct = 0;
    double duration_s = 0;
    frames(files, &all, &distinct, &duration_s);
    std::printf("%s: %d frames in %.2f s (%.2f/s), %d distinct (%.2f/s), ffmpeg %.3f CPU-s per "
                "recorded s\n",
                who, all, duration_s, all / duration_s, distinct, distinct / duration_s,
                cpu_s / recorded_s);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir output;
    QVideoConfig config;
    config.setOutputPath(output.path());

    // Through the bar: five segments with a pause between each.
    ScreenFloating bar;
    bar.setRegion(QRect());
    bar.setFormat(0);
    bar.setAudioType(2);
    bar.setQuality(1);
    bar.setConfig(config);
    QSignalSpy done(&bar, &ScreenFloating::sig_recordDone);
    const double ownCpuBefore = cpuSeconds(RUSAGE_SELF);
    double ffmpegCpu = 0;
    QList<qint64> latencies;
    for (int segment = 0; segment < kSegments; ++segment) {
        latencies << clickAndWaitForTime(bar, segment == 0 ? "btn_start" : "btn_continue");
        QTest::qWait(kSegment_ms);
        ffmpegCpu += ffmpegChildCpu();
        QTest::mouseClick(
            bar.findChild<QPushButton *>(segment + 1 < kSegments ? "btn_pause" : "btn_stop"),
            Qt::LeftButton);
        waitFor([&bar, &done] { return bar.state() == ScreenFloating::Paused || !done.isEmpty(); },
                "the end of a segment");
    }
    const double ownCpu = cpuSeconds(RUSAGE_SELF) - ownCpuBefore;
    const QStringList segments = done.value(0).value(0).toStringList();
    const double recorded_s = kSegments * kSegment_ms / 1000.0;
    std::printf("bar: start latency %lld ms; resume latencies", latencies.first());
    for (int i = 1; i < latencies.size(); ++i)
        std::printf(" %lld", latencies.at(i));
    std::printf(" ms\nbar: recorder %.3f CPU-s per recorded s, peak RSS %s\n", ownCpu / recorded_s,
                qPrintable(peakRss()));
    printFrames("bar", segments, ffmpegCpu, recorded_s);

    // The join against a plain copy of the same bytes.
    qint64 bytes = 0;
    for (const QString &segment : segments)
        bytes += QFileInfo(segment).size();
    QElapsedTimer join;
    join.start();
    DlgConcat concat(&config, output.filePath(QStringLiteral("joined.mp4")), segments);
    concat.exec();
    const qint64 join_ms = join.elapsed();
    QElapsedTimer copy;
    copy.start();
    QFile joined(output.filePath(QStringLiteral("copy.bin")));
    joined.open(QIODevice::WriteOnly);
    for (const QString &segment : segments) {
        QFile part(segment);
        part.open(QIODevice::ReadOnly);
        joined.write(part.readAll());
    }
    joined.close();
    const qint64 copy_ms = copy.elapsed();
    std::printf("join: %d segments, %.1f MB in %lld ms (%s); plain copy %lld ms\n",
                int(segments.size()), bytes / 1e6, join_ms,
                concat.errorText().isEmpty() ? "good" : "FAILED", copy_ms);

    // The same command started directly.
    CaptureCommand command;
    command.audioType = 2;
    command.micName = AudioDeviceListing::run().microphone();
    const QString direct = output.filePath(QStringLiteral("direct.mp4"));
    const FFmpegCommand capture = command.build(direct);
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    QString said;
    QElapsedTimer first;
    qint64 first_ms = -1;
    QObject::connect(&ffmpeg, &QProcess::readyRead, [&] {
        said += QString::fromUtf8(ffmpeg.readAll());
        if (first_ms < 0 && said.contains(QStringLiteral(" time=")))
            first_ms = first.elapsed();
    });
    const double childCpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    first.start();
    ffmpeg.start(capture.program, capture.arguments);
    waitFor([&first_ms] { return first_ms >= 0; }, "ffmpeg's first time report");
    QTest::qWait(kDirect_ms);
    ffmpeg.write("q");
    ffmpeg.waitForFinished(-1);
    said += QString::fromUtf8(ffmpeg.readAll());
    std::printf("direct: first time report %lld ms after start\n", first_ms);
    printFrames("direct", {direct}, cpuSeconds(RUSAGE_CHILDREN) - childCpuBefore,
                kDirect_ms / 1000.0);
    std::printf("direct: ffmpeg counted dup=%s drop=%s\n",
                qPrintable(lastMatch(said, QStringLiteral("dup=(\\d+)"))),
                qPrintable(lastMatch(said, QStringLiteral("drop=(\\d+)"))));
    return 0;
}
