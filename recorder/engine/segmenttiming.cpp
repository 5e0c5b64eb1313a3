#include "engine/segmenttiming.h"

#include "engine/ffmpegprocess.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>

QString SegmentTiming::filePath(const QString &segment)
{
    return segment + QStringLiteral(".sync");
}

QString SegmentTiming::soundPath(const QString &segment, SoundSource source)
{
    return segment + QLatin1Char('.') + CaptureCommand::sourceName(source) + QStringLiteral(".mka");
}

QStringList SegmentTiming::companions(const QString &segment)
{
    QStringList files;
    for (const QString &file : {filePath(segment), soundPath(segment, SoundSource::System),
                                soundPath(segment, SoundSource::Microphone)})
        if (QFile::exists(file))
            files << file;
    return files;
}

SegmentTiming SegmentTiming::load(const QString &segment)
{
    SegmentTiming timing;
    const QSettings file(filePath(segment), QSettings::IniFormat);
    timing.pictureStart = file.value(QStringLiteral("picture/start"), kUnknown).toDouble();
    timing.frames = file.value(QStringLiteral("picture/frames"), -1).toLongLong();
    timing.frameRate = file.value(QStringLiteral("picture/rate"), timing.frameRate).toString();
    timing.audioRate = file.value(QStringLiteral("sound/rate"), timing.audioRate).toInt();
    timing.audioKbps = file.value(QStringLiteral("sound/kbps"), timing.audioKbps).toInt();
    timing.withSound = file.value(QStringLiteral("sound/asked"), false).toBool();
    for (SoundSource source : {SoundSource::System, SoundSource::Microphone}) {
        const QString key = QStringLiteral("sound/") + CaptureCommand::sourceName(source);
        if (file.contains(key))
            timing.soundStarts.insert(source, file.value(key).toDouble());
    }
    return timing;
}

bool SegmentTiming::save(const QString &segment) const
{
    QSettings file(filePath(segment), QSettings::IniFormat);
    file.clear();
    file.setValue(QStringLiteral("picture/start"), QString::number(pictureStart, 'f', 6));
    file.setValue(QStringLiteral("picture/frames"), frames);
    file.setValue(QStringLiteral("picture/rate"), frameRate);
    file.setValue(QStringLiteral("sound/rate"), audioRate);
    file.setValue(QStringLiteral("sound/kbps"), audioKbps);
    file.setValue(QStringLiteral("sound/asked"), withSound);
    for (auto it = soundStarts.cbegin(); it != soundStarts.cend(); ++it)
        file.setValue(QStringLiteral("sound/") + CaptureCommand::sourceName(it.key()),
                      QString::number(it.value(), 'f', 6));
    file.sync();
    return file.status() == QSettings::NoError;
}

double SegmentTiming::duration() const
{
    const double rate = frameRate.toDouble();
    return frames > 0 && rate > 0 ? double(frames) / rate : 0.0;
}

double SegmentTiming::soundOffset(SoundSource source) const
{
    if (pictureStart == kUnknown || !soundStarts.contains(source))
        return 0.0;
    return soundStarts.value(source) - pictureStart;
}

double SegmentTiming::inputStart(const QString &output)
{
    static const QRegularExpression start(
        QStringLiteral("Input #0,[^\\n]*\\n\\s*Duration: [^,]*, start: (-?\\d+\\.\\d+)"));
    const QRegularExpressionMatch match = start.match(output);
    return match.hasMatch() ? match.captured(1).toDouble() : kUnknown;
}

qint64 SegmentTiming::lastFrameCount(const QString &output)
{
    static const QRegularExpression frame(QStringLiteral("frame=\\s*(\\d+)"));
    qint64 count = -1;
    for (auto it = frame.globalMatch(output); it.hasNext();)
        count = it.next().captured(1).toLongLong();
    return count;
}

void SegmentTiming::readFromSegment(const QString &segment)
{
    const QString output = FFmpegProcess::runAndWait(FFmpegCommand::ffmpeg(
        {QStringLiteral("-hide_banner"), QStringLiteral("-i"), segment, QStringLiteral("-map"),
         QStringLiteral("0:v:0"), QStringLiteral("-c"), QStringLiteral("copy"),
         QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")}));
    frames = lastFrameCount(output);
    static const QRegularExpression rate(QStringLiteral("Video: [^\\n]*, (\\d+(?:\\.\\d+)?) fps"));
    const QRegularExpressionMatch match = rate.match(output);
    if (match.hasMatch())
        frameRate = match.captured(1);
}
