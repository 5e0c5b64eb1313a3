#include "engine/joincommand.h"

#include "engine/outputformat.h"
#include "engine/soundtrack.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace
{

QString seconds(double value)
{
    return QString::number(value, 'f', 6);
}

} // namespace

JoinCommand::JoinCommand(const QStringList &segments)
{
    for (const QString &segment : segments) {
        Piece piece{segment, SegmentTiming::load(segment), {}};
        const bool cutShort = piece.timing.frames < 0;
        if (cutShort)
            piece.timing.readFromSegment(segment);
        if (piece.timing.frames <= 0)
            continue;
        for (SoundSource source : {SoundSource::System, SoundSource::Microphone}) {
            const QString sound = SegmentTiming::soundPath(segment, source);
            // A run killed early leaves a file with no sound in it.
            if (QFileInfo(sound).size() > 0 && (!cutShort || SegmentTiming::holdsSound(sound)))
                piece.sounds << source;
        }
        pieces << piece;
    }
    if (!pieces.isEmpty()) {
        audioRate = pieces.first().timing.audioRate;
        audioKbps = pieces.first().timing.audioKbps;
        findSoundTrack();
    }
}

void JoinCommand::findSoundTrack()
{
    const QString first = pieces.first().segment;
    QFile summary(SegmentTiming::trackSummaryPath(first));
    if (!QFileInfo::exists(SegmentTiming::trackPath(first)) || !summary.open(QIODevice::ReadOnly))
        return;
    QList<QPair<QString, qint64>> lengths;
    for (const Piece &piece : qAsConst(pieces))
        lengths << qMakePair(piece.segment, piece.timing.frames);
    if (QString::fromUtf8(summary.readAll()) == SoundTrack::summaryText(lengths))
        track = SegmentTiming::trackPath(first);
}

QStringList JoinCommand::segments() const
{
    QStringList names;
    for (const Piece &piece : pieces)
        names << piece.segment;
    return names;
}

QString JoinCommand::listText() const
{
    // Bare names: ffmpeg resolves them against the list file's folder, which
    // is the segments' own. The stated length places the next picture exactly
    // where the sound made for this one ends.
    QString text;
    for (const Piece &piece : pieces)
        text += QStringLiteral("file '%1'\r\nduration %2\r\n")
                    .arg(QFileInfo(piece.segment).fileName(), seconds(piece.timing.duration()));
    return text;
}

QString JoinCommand::soundFilter(QStringList *inputs) const
{
    bool anySound = false;
    // A device that never delivered still leaves a silent track: the user
    // asked for sound.
    for (const Piece &piece : pieces)
        anySound = anySound || piece.timing.withSound || !piece.sounds.isEmpty();
    if (!anySound)
        return QString();

    QStringList chains;
    QString joined;
    double end = 0.0;
    qint64 samplesBefore = 0;
    for (int i = 0; i < pieces.size(); ++i) {
        const Piece &piece = pieces.at(i);
        // Sample-exact lengths from the running total, so rounding never adds
        // up over many segments.
        end += piece.timing.duration();
        const qint64 samplesAfter = std::llround(end * audioRate);
        const qint64 samples = samplesAfter - samplesBefore;
        samplesBefore = samplesAfter;
        const QString label =
            pieces.size() == 1 ? QStringLiteral("[sound]") : QStringLiteral("[s%1]").arg(i);
        if (piece.sounds.isEmpty()) {
            chains << QStringLiteral("anullsrc=r=%1:cl=stereo,atrim=end_sample=%2%3")
                          .arg(audioRate)
                          .arg(samples)
                          .arg(label);
            joined += label;
            continue;
        }
        QString mixInputs;
        for (SoundSource source : piece.sounds) {
            *inputs << QStringLiteral("-itsoffset") << seconds(piece.timing.soundOffset(source))
                    << QStringLiteral("-i") << SegmentTiming::soundPath(piece.segment, source);
            const int input = inputs->size() / 4; // the picture list is input 0
            const QString aligned =
                piece.sounds.size() == 1
                    ? label
                    : QStringLiteral("[s%1%2]").arg(i).arg(CaptureCommand::sourceName(source));
            // Started at the first frame, the offset given to the input.
            chains << QStringLiteral("[%1:a]%2,apad,atrim=end_sample=%3%4")
                          .arg(input)
                          .arg(CaptureCommand::lineUpFilter(audioRate))
                          .arg(samples)
                          .arg(aligned);
            mixInputs += aligned;
        }
        if (piece.sounds.size() > 1)
            chains << mixInputs +
                          QStringLiteral("amix=inputs=%1:duration=first:dropout_transition=2%2")
                              .arg(piece.sounds.size())
                              .arg(label);
        joined += label;
    }
    if (pieces.size() > 1)
        chains << joined + QStringLiteral("concat=n=%1:v=0:a=1[sound]").arg(pieces.size());
    return chains.join(QLatin1Char(';'));
}

FFmpegCommand JoinCommand::command(const QString &listPath, const QString &outputPath) const
{
    QStringList sounds;
    const QString filter = track.isEmpty() ? soundFilter(&sounds) : QString();
    // Progress as reports for programs, not the log's stats line.
    QStringList arguments{QStringLiteral("-y"),        QStringLiteral("-nostats"),
                          QStringLiteral("-progress"), QStringLiteral("pipe:1"),
                          QStringLiteral("-f"),        QStringLiteral("concat"),
                          QStringLiteral("-safe"),     QStringLiteral("0"),
                          QStringLiteral("-i"),        listPath};
    arguments << sounds;
    if (!track.isEmpty())
        arguments << QStringLiteral("-i") << track;
    arguments << QStringLiteral("-map") << QStringLiteral("0:v:0") << QStringLiteral("-c:v")
              << QStringLiteral("copy");
    if (!track.isEmpty())
        arguments << QStringLiteral("-map") << QStringLiteral("1:a:0") << QStringLiteral("-c:a")
                  << QStringLiteral("copy");
    else if (!filter.isEmpty())
        arguments << QStringLiteral("-filter_complex") << filter << QStringLiteral("-map")
                  << QStringLiteral("[sound]") << QStringLiteral("-c:a") << QStringLiteral("aac")
                  << QStringLiteral("-ar") << QString::number(audioRate) << QStringLiteral("-b:a")
                  << QStringLiteral("%1k").arg(audioKbps);
    if (const OutputFormat *format = OutputFormat::ofFile(outputPath))
        arguments << format->savedOptions;
    return FFmpegCommand::ffmpeg(arguments << outputPath);
}
