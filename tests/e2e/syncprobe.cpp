/*
 * Measures how well sound and picture of a recorded file agree, using ffprobe and ffmpeg. The
 * picture is reduced to tiny grey frames in which a change from dark to white is a flash, and the
 * sound to mono samples in which a rise at one of the beep pitches is a beep. Both get times on
 * the file's own clock, and offsets_ms() pairs them afterwards. SyncProbe::read() runs the steps
 * in order, passing one SyncReading along, and stops at the first error.
 */
#include "e2e/syncprobe.h"

#include "e2e/beepstream.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <cmath>

namespace
{

constexpr int kRate = 48000;
constexpr int kPictureWidth = 32;
constexpr int kPictureHeight = 24;
// Goertzel windows at the beeps' pitches: 5 ms long, every millisecond.
constexpr int kWindow = kRate / 200;
// At 48000 Hz the hop is 48 samples and the window 240, so neighbouring windows overlap and an
// index into the levels is a time in milliseconds.
constexpr int kHop = kRate / 1000;
// Levels below this fraction of full scale are taken as silence.
constexpr double kBeepLevel = 0.05;
constexpr double kPairing_s = 0.5;

// The first argument is the program, so the list must not be empty. A failed start, a timeout or a
// non-zero exit code sets *error and returns nothing; messages may be null when the error output
// is not wanted.
QByteArray output(const QStringList &arguments, QByteArray *messages, QString *error)
{
    QProcess tool;
    tool.start(arguments.first(), arguments.mid(1));
    if (!tool.waitForFinished(120000) || tool.exitCode() != 0) {
        *error = arguments.first() + QStringLiteral(" failed: ") +
                 QString::fromUtf8(tool.readAllStandardError().right(2000));
        return QByteArray();
    }
    if (messages)
        *messages = tool.readAllStandardError();
    return tool.readAllStandardOutput();
}

double durationOf(const QJsonObject &object)
{
    // ffprobe writes durations as JSON strings, so they are read as text first. A missing one
    // becomes -1, which cannot be mistaken for a length of zero.
    const QString text = object.value(QStringLiteral("duration")).toString();
    return text.isEmpty() ? -1 : text.toDouble();
}

void readStreams(const QString &path, SyncReading &reading, double *soundStart_s)
{
    const QJsonObject root =
        QJsonDocument::fromJson(
            output({QStringLiteral("ffprobe"), QStringLiteral("-v"), QStringLiteral("error"),
                    QStringLiteral("-show_entries"),
                    QStringLiteral("format=duration:stream=codec_type,duration,start_time"),
                    QStringLiteral("-of"), QStringLiteral("json"), path},
                   nullptr, &reading.error))
            .object();
    // If ffprobe failed, the JSON is empty: the durations become -1, no sound is noted, and read()
    // stops on the error.
    reading.format_s = durationOf(root.value(QStringLiteral("format")).toObject());
    reading.video_s = -1;
    for (const QJsonValue &value : root.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value(QStringLiteral("codec_type")).toString();
        if (type == QLatin1String("video")) {
            reading.video_s = durationOf(stream);
        } else if (type == QLatin1String("audio")) {
            reading.hasSound = true;
            reading.audio_s = durationOf(stream);
            *soundStart_s = stream.value(QStringLiteral("start_time")).toString().toDouble();
        }
    }
}

// Every frame as it is stored (none repeated or dropped), shrunk to a few
// grey pixels; its time from ffmpeg's frame report.
void readPicture(const QString &path, SyncReading &reading)
{
    QByteArray report;
    // showinfo reports at ffmpeg's info level, so a quieter -v would leave no frame times. The
    // report goes to the error output while the pixels go to standard output.
    const QByteArray pixels = output(
        {QStringLiteral("ffmpeg"), QStringLiteral("-nostdin"), QStringLiteral("-v"),
         QStringLiteral("info"), QStringLiteral("-i"), path, QStringLiteral("-map"),
         QStringLiteral("0:v:0"), QStringLiteral("-fps_mode"), QStringLiteral("passthrough"),
         QStringLiteral("-vf"),
         QStringLiteral("scale=%1:%2,format=gray,showinfo").arg(kPictureWidth).arg(kPictureHeight),
         QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-")},
        &report, &reading.error);
    static const QRegularExpression frameTime(QStringLiteral("n:\\s*\\d+ pts:\\s*-?\\d+ "
                                                             "pts_time:(-?[0-9.]+)"));
    QList<double> times;
    auto matches = frameTime.globalMatch(QString::fromUtf8(report));
    while (matches.hasNext())
        times << matches.next().captured(1).toDouble();
    const int frameSize = kPictureWidth * kPictureHeight;
    // A frame needs both a time and a complete picture, so the shorter of the two lists decides.
    reading.frames = qMin(int(times.size()), int(pixels.size() / frameSize));
    // Starting from dark makes a recording whose first frame is white begin with a flash.
    bool white = false;
    for (int frame = 0; frame < reading.frames; ++frame) {
        if (frame > 0)
            reading.longestGap_s = qMax(reading.longestGap_s, times[frame] - times[frame - 1]);
        long sum = 0;
        // The cast matters because char may be signed, which would turn bright pixels negative.
        for (int i = 0; i < frameSize; ++i)
            sum += quint8(pixels[frame * frameSize + i]);
        const bool nowWhite = sum / frameSize > 128;
        // Only the change to white counts, so a flash lasting several frames is noted once, at its
        // first.
        if (nowWhite && !white)
            reading.flashes << times[frame];
        white = nowWhite;
    }
}

// A pitch's amplitude (0..1 of full scale) in a Hann-windowed stretch.
double pitchLevel(const qint16 *samples, int pitch_hz)
{
    // This is the Goertzel recurrence: it finds the strength of a single frequency without a whole
    // Fourier transform. The step is the pitch's phase advance per sample, in radians.
    const double step = 2 * M_PI * pitch_hz / kRate;
    const double coefficient = 2 * std::cos(step);
    double previous = 0, beforePrevious = 0, weights = 0;
    for (int i = 0; i < kWindow; ++i) {
        const double weight = 0.5 - 0.5 * std::cos(2 * M_PI * i / (kWindow - 1));
        weights += weight;
        const double current =
            weight * samples[i] / 32768.0 + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    // Rounding can make the power of near silence slightly negative, which qMax() catches before
    // the root. A sine of amplitude A gives a magnitude of about A times half the sum of the
    // weights, so doubling and dividing by that sum returns A.
    const double power = previous * previous + beforePrevious * beforePrevious -
                         coefficient * previous * beforePrevious;
    return 2 * std::sqrt(qMax(0.0, power)) / weights;
}

void readSound(const QString &path, double start_s, SyncReading &reading)
{
    const QByteArray pcm =
        output({QStringLiteral("ffmpeg"), QStringLiteral("-nostdin"), QStringLiteral("-v"),
                QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-map"),
                QStringLiteral("0:a:0"), QStringLiteral("-ac"), QStringLiteral("1"),
                QStringLiteral("-ar"), QString::number(kRate), QStringLiteral("-f"),
                QStringLiteral("s16le"), QStringLiteral("-")},
               nullptr, &reading.error);
    // The pointer looks into pcm, which must stay alive and unchanged while the samples are read.
    const auto *samples = reinterpret_cast<const qint16 *>(pcm.constData());
    const int count = int(pcm.size() / 2);
    for (int i = 0; i < count; ++i)
        reading.soundPeak = qMax(reading.soundPeak, std::abs(samples[i]) / 32768.0);

    QList<double> levels;
    // Only whole windows are measured, so fewer than 240 samples give no levels and no beeps.
    for (int at = 0; at + kWindow <= count; at += kHop)
        levels << qMax(pitchLevel(samples + at, BeepStream::kPitch_hz),
                       pitchLevel(samples + at, BeepStream::kMicrophonePitch_hz));
    // A beep begins where its level first reaches half of its peak; the
    // window's middle is that moment.
    const int beepWindows = BeepStream::kBeep_ms * kRate / 1000 / kHop;
    for (int i = 0; i < levels.size(); ++i) {
        if (levels[i] < kBeepLevel)
            continue;
        double peak = 0;
        // The peak is sought within one beep length of the first audible window, cut short at the
        // end of the sound.
        for (int j = i; j < qMin(int(levels.size()), i + beepWindows); ++j)
            peak = qMax(peak, levels[j]);
        int onset = i;
        // Stepping back matters for faint beeps: with a peak of 0.06, a window at 0.04 is under
        // the silence limit yet above half the peak. The forward loop needs no bounds check, since
        // the peak itself lies ahead.
        while (onset > 0 && levels[onset - 1] >= peak / 2)
            --onset;
        while (levels[onset] < peak / 2)
            ++onset;
        // For onset 1000 this is (48000 + 120) / 48000, so 1.0025 s after the start of the sound
        // stream.
        reading.beeps << start_s + (onset * kHop + kWindow / 2.0) / kRate;
        // Past this beep, its fading edge and any break in it (a playback
        // stream that ran dry on a loaded machine).
        i = onset + 2 * beepWindows;
        while (i < levels.size() && levels[i] >= kBeepLevel)
            ++i;
    }
}

} // namespace

QList<double> SyncReading::offsets_ms() const
{
    QList<double> offsets;
    for (double flash : flashes) {
        // The pairing limit doubles as the mark for no beep found. With a flash at 2.000 and beeps
        // at 1.960 and 2.510, the nearest is -0.040, giving -40 ms: negative means the sound came
        // first. A flash without a beep within half a second is left out, so the list can be
        // shorter than flashes.
        double nearest = kPairing_s;
        for (double beep : beeps)
            if (std::abs(beep - flash) < std::abs(nearest))
                nearest = beep - flash;
        if (std::abs(nearest) < kPairing_s)
            offsets << nearest * 1000;
    }
    return offsets;
}

QString SyncReading::summary() const
{
    QStringList offsets;
    for (double offset : offsets_ms())
        offsets << QString::number(qRound(offset));
    // Each arg() fills the lowest placeholder number left, so the calls must keep the order of the
    // text.
    return QStringLiteral("file %1 s, picture %2 s (%3 frames, longest gap %4 s), sound %5 s "
                          "(peak %6); %7 flashes, %8 beeps; sound - picture at each flash: "
                          "[%9] ms")
        .arg(format_s)
        .arg(video_s)
        .arg(frames)
        .arg(longestGap_s, 0, 'f', 3)
        .arg(audio_s)
        .arg(soundPeak, 0, 'f', 2)
        .arg(flashes.size())
        .arg(beeps.size())
        .arg(offsets.join(QStringLiteral(", ")));
}

SyncReading SyncProbe::read(const QString &path)
{
    SyncReading reading;
    double soundStart_s = 0;
    readStreams(path, reading, &soundStart_s);
    if (reading.error.isEmpty())
        readPicture(path, reading);
    // A file without sound is not an error; its beeps just stay empty.
    if (reading.error.isEmpty() && reading.hasSound)
        readSound(path, soundStart_s, reading);
    return reading;
}
