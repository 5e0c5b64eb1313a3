/*
 * Stores what is known of one segment in an INI file beside it and reads it back under the same
 * keys, so a later process can pick the recording up again. The file's name, like those of the
 * other companions, is the segment's full name with a suffix added. Where no frame count was
 * saved, the count is worked out from the packet times of the picture itself. Durations and sound
 * offsets are derived from these fields on request and are not stored.
 */
#include "engine/segmenttiming.h"

#include "engine/packetlisting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <algorithm>
#include <cmath>

QString SegmentTiming::filePath(const QString &segment)
{
    return segment + QStringLiteral(".sync");
}

QString SegmentTiming::soundPath(const QString &segment, SoundSource source)
{
    return segment + QLatin1Char('.') + CaptureCommand::sourceName(source) + QStringLiteral(".mka");
}

QString SegmentTiming::trackPath(const QString &segment)
{
    return segment + QStringLiteral(".track.m4a");
}

QString SegmentTiming::trackPlanPath(const QString &segment)
{
    return segment + QStringLiteral(".track");
}

QString SegmentTiming::trackPartPath(const QString &segment)
{
    return segment + QStringLiteral(".track.part");
}

// Goes by existence alone, so an empty sound file left by a run is listed too.
QStringList SegmentTiming::companions(const QString &segment)
{
    QStringList files;
    for (const QString &file : {filePath(segment), soundPath(segment, SoundSource::System),
                                soundPath(segment, SoundSource::Microphone), trackPath(segment),
                                trackPlanPath(segment), trackPartPath(segment)})
        if (QFile::exists(file))
            files << file;
    return files;
}

// A missing file or key leaves the default, so a segment without a timing file comes back with
// frames at -1, which callers read as a run that was cut short.
SegmentTiming SegmentTiming::load(const QString &segment)
{
    SegmentTiming timing;
    const QSettings file(filePath(segment), QSettings::IniFormat);
    timing.pictureStart = file.value(QStringLiteral("picture/start"), kUnknown).toDouble();
    timing.frames = file.value(QStringLiteral("picture/frames"), -1).toLongLong();
    timing.frameRate = file.value(QStringLiteral("picture/rate"), timing.frameRate).toString();
    timing.dropped = file.value(QStringLiteral("picture/dropped"), 0).toInt();
    timing.audioRate = file.value(QStringLiteral("sound/rate"), timing.audioRate).toInt();
    timing.audioKbps = file.value(QStringLiteral("sound/kbps"), timing.audioKbps).toInt();
    timing.withSound = file.value(QStringLiteral("sound/asked"), false).toBool();
    // A source without a key stays out of the map: soundOffset() has to tell an unknown start from
    // one at 0 seconds.
    for (SoundSource source : {SoundSource::System, SoundSource::Microphone}) {
        const QString key = QStringLiteral("sound/") + CaptureCommand::sourceName(source);
        if (file.contains(key))
            timing.soundStarts.insert(source, file.value(key).toDouble());
    }
    return timing;
}

bool SegmentTiming::save(const QString &segment) const
{
    // QSettings would make a removed folder again, which would hide its
    // removal from the recording.
    if (!QFileInfo(segment).dir().exists())
        return false;
    QSettings file(filePath(segment), QSettings::IniFormat);
    // Drops the keys of an earlier save, or a sound start no longer in the map would be read back.
    file.clear();
    // Six decimals keep microseconds. An unknown start is written as -1.000000 and reads back as
    // exactly -1, which the comparison in soundOffset() relies on.
    file.setValue(QStringLiteral("picture/start"), QString::number(pictureStart, 'f', 6));
    file.setValue(QStringLiteral("picture/frames"), frames);
    file.setValue(QStringLiteral("picture/rate"), frameRate);
    file.setValue(QStringLiteral("picture/dropped"), dropped);
    file.setValue(QStringLiteral("sound/rate"), audioRate);
    file.setValue(QStringLiteral("sound/kbps"), audioKbps);
    file.setValue(QStringLiteral("sound/asked"), withSound);
    for (auto it = soundStarts.cbegin(); it != soundStarts.cend(); ++it)
        file.setValue(QStringLiteral("sound/") + CaptureCommand::sourceName(it.key()),
                      QString::number(it.value(), 'f', 6));
    // Writes now rather than when the object goes, so that status() can report a failed write.
    file.sync();
    return file.status() == QSettings::NoError;
}

// 300 frames at "30" last 10 seconds. An unknown count, or a rate that is no number, gives 0.
double SegmentTiming::duration() const
{
    const double rate = frameRate.toDouble();
    return frames > 0 && rate > 0 ? double(frames) / rate : 0.0;
}

// Negative when the sound came first: a picture at 2.5 and a sound at 2.3 give -0.2.
double SegmentTiming::soundOffset(SoundSource source) const
{
    if (pictureStart == kUnknown || !soundStarts.contains(source))
        return 0.0;
    return soundStarts.value(source) - pictureStart;
}

double SegmentTiming::inputStart(const QString &output)
{
    // The duration has to stand on the line right after the input's own. "Duration: N/A, start:
    // 12.345000" gives 12.345, and a negative start is accepted as well.
    static const QRegularExpression start(
        QStringLiteral("Input #0,[^\\n]*\\n\\s*Duration: [^,]*, start: (-?\\d+\\.\\d+)"));
    const QRegularExpressionMatch match = start.match(output);
    return match.hasMatch() ? match.captured(1).toDouble() : kUnknown;
}

bool SegmentTiming::holdsSound(const QString &path)
{
    // Counts the packets of the first audio stream, so a file with headers but no packets holds
    // none.
    return PacketListing::of(path, QStringLiteral("a:0")).bytes() > 0;
}

void SegmentTiming::readFromSegment(const QString &segment)
{
    // Every packet with its time: a still picture is not written for every
    // frame slot, so the picture ends where its last frame begins plus the
    // shortest gap between two frames (a slot, or a frame of a steady file).
    const PacketListing listing = PacketListing::of(segment, QStringLiteral("v:0"));
    QList<qint64> times = listing.times();
    // The gap is taken between neighbours and the end from last(), so both need ascending times.
    std::sort(times.begin(), times.end());
    // Reset first, so a segment that cannot be read does not keep a count from before.
    frames = -1;
    if (listing.tick() <= 0 || times.isEmpty())
        return;
    const double tick = listing.tick();
    double gap = 0;
    // Equal times are passed over, as they would make the gap zero.
    for (int i = 1; i < times.size(); ++i)
        if (times.at(i) > times.at(i - 1) &&
            (gap == 0 || (times.at(i) - times.at(i - 1)) * tick < gap))
            gap = (times.at(i) - times.at(i - 1)) * tick;
    // Without its timing file a segment's frames tell its rate.
    if (!QFile::exists(filePath(segment)) && gap > 0)
        frameRate = QString::number(1.0 / gap, 'g', 6);
    const double rate = frameRate.toDouble();
    // At most one slot, so a lone frame or a still picture ends one slot after its last frame. At
    // rate 30 with the last frame at 1.0 s, (1.0 + 1/30) * 30 makes 31 slots; the 1e-6 keeps
    // rounding noise above 31 from making it 32.
    gap = gap > 0 ? std::min(gap, 1.0 / rate) : 1.0 / rate;
    // Rounded up, so the next segment never starts inside this one's last frame.
    frames = qint64(std::ceil((times.last() * tick + gap) * rate - 1e-6));
}
