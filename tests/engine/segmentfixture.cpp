/*
 * Builds recorded segments out of ffmpeg's generated pictures and tones, and turns a file's sound
 * back into beep times that a test can compare with its plan. A segment is written in order: the
 * picture, one sound file per source, and last the timing that puts their starts on one clock; the
 * first failure returns false and can leave earlier files behind. The ended form reloads that
 * timing and adds what it reads from the picture. Every ffmpeg run goes through one blocking
 * helper.
 */
#include "segmentfixture.h"

#include "engine/segmenttiming.h"

#include <QDebug>
#include <QProcess>
#include <QStringList>
#include <QtEndian>

namespace
{

// Gives an ffmpeg expression that is above zero while t is inside a span: {1.5, 2.4} with length
// 0.2 becomes between(t,1.5,1.7)+between(t,2.4,2.6). No spans give "0", as the filters need an
// expression that parses. The sound uses the sum as its gain, so overlapping beeps would add up.
QString between(const QList<double> &at_s, double length_s)
{
    QStringList parts;
    for (double at : at_s)
        parts << QStringLiteral("between(t,%1,%2)").arg(at).arg(at + length_s);
    return parts.isEmpty() ? QStringLiteral("0") : parts.join(QLatin1Char('+'));
}

} // namespace

// Success takes both an end within 60 seconds and exit code 0. The output is returned even on
// failure, so callers have to look at *ok.
QByteArray runFfmpeg(const QStringList &arguments, bool *ok)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
    *ok = ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
    if (!*ok)
        qWarning().noquote() << ffmpeg.readAllStandardError().right(2000);
    return ffmpeg.readAllStandardOutput();
}

bool writeRecordedSegment(const QString &path, const SegmentPlan &plan, double start)
{
    bool ok = false;
    const QString flashes = QStringLiteral("drawbox=w=iw:h=ih:color=white:t=fill:enable='%1'")
                                .arg(between(plan.flashes_s, 0.2));
    runFfmpeg({QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
               QStringLiteral("-i"),
               QStringLiteral("color=black:size=160x120:rate=%1:duration=%2")
                   .arg(kFrameRate)
                   .arg(plan.picture_s),
               QStringLiteral("-vf"), flashes, QStringLiteral("-c:v"), QStringLiteral("libx264"),
               QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"),
               QStringLiteral("yuv420p"), QStringLiteral("-movflags"),
               QStringLiteral("+empty_moov+default_base_moof"), QStringLiteral("-frag_duration"),
               QStringLiteral("1000000"), path},
              &ok);
    if (!ok)
        return false;
    SegmentTiming timing;
    timing.pictureStart = start;
    timing.frameRate = QStringLiteral("29.97");
    timing.audioRate = kSampleRate;
    // Set even when the plan lists no source, which describes sound that was asked for but never
    // delivered.
    timing.withSound = true;
    // The position picks the source, so a plan cannot hold a microphone alone. Both sound lists
    // must be equally long, as they are read with the same index.
    for (int i = 0; i < plan.soundOffsets_s.size(); ++i) {
        const SoundSource source = i == 0 ? SoundSource::System : SoundSource::Microphone;
        const double offset = plan.soundOffsets_s.at(i);
        // Beeps are timed from the sound file's own start: a flash at 1.5 s with sound starting at
        // 0.8 s puts the beep at 0.7 s, and an offset of -0.5 s moves a flash at 0.5 s to 1.0 s.
        QList<double> beeps;
        for (double flash : plan.flashes_s)
            beeps << flash - offset;
        runFfmpeg({QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                   QStringLiteral("-i"),
                   // Stamped as a device's first packets are: 10 ms each,
                   // the second one stamped 6 ms late.
                   QStringLiteral("aevalsrc='0.5*sin(2*PI*1000*t)*(%1)':s=%2:d=%3,"
                                  "asetnsamples=n=%4:p=0,asetpts='PTS+eq(N\\,%4)*0.006/TB'")
                       .arg(between(beeps, 0.1))
                       .arg(kSampleRate)
                       .arg(plan.soundLengths_s.at(i))
                       .arg(kSampleRate / 100),
                   QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"),
                   QStringLiteral("pcm_s16le"), QStringLiteral("-f"), QStringLiteral("matroska"),
                   SegmentTiming::soundPath(path, source)},
                  &ok);
        if (!ok)
            return false;
        timing.soundStarts.insert(source, start + offset);
    }
    return timing.save(path);
}

bool writeEndedSegment(const QString &path, const SegmentPlan &plan, double start)
{
    if (!writeRecordedSegment(path, plan, start))
        return false;
    SegmentTiming timing = SegmentTiming::load(path);
    // The frame count comes from the written file, not from the plan; a count of zero fails the
    // call.
    timing.readFromSegment(path);
    return timing.frames > 0 && timing.save(path);
}

QByteArray playedSound(const QString &file)
{
    bool ok = false;
    return runFfmpeg({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file,
                      QStringLiteral("-map"), QStringLiteral("0:a"), QStringLiteral("-ac"),
                      QStringLiteral("1"), QStringLiteral("-ar"), QString::number(kSampleRate),
                      QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-")},
                     &ok);
}

// Reports each change from quiet to loud, to the millisecond. The 1000 Hz tone completes one cycle
// per 48-sample window, so a lasting beep peaks in each window and is counted once. Sound that is
// loud from the first sample counts as a beep at 0, and a tail shorter than a window is ignored.
QList<double> beepStarts(const QByteArray &pcm)
{
    QList<double> at;
    constexpr int kWindow = kSampleRate / 1000; // 1 ms
    const int samples = pcm.size() / 2;
    bool loud = false;
    for (int start = 0; start + kWindow <= samples; start += kWindow) {
        int peak = 0;
        for (int i = start; i < start + kWindow; ++i)
            peak = qMax(peak, qAbs(int(qFromLittleEndian<qint16>(pcm.constData() + 2 * i))));
        if (peak > 2000 && !loud)
            at << double(start) / kSampleRate;
        loud = peak > 2000;
    }
    return at;
}
