/*
 * Builds the ffmpeg command line that joins segments, and the text of the concat list it reads; it
 * runs nothing and writes no file itself. Both come from the one sound plan made in the
 * constructor, so the picture lengths in the list and the sample counts in the filter agree. The
 * caller has to store listText() at the path given to command(), in the segments' folder, before
 * the command runs.
 */
#include "engine/joincommand.h"

#include "engine/outputformat.h"

#include <QFileInfo>

namespace
{

// Fixed notation with six decimals, so a tiny value never turns into an exponent: 0.00005 gives
// "0.000050".
QString seconds(double value)
{
    return QString::number(value, 'f', 6);
}

} // namespace

JoinCommand::JoinCommand(const QStringList &segments) : plan(SoundPlan::ofRecording(segments)) {}

QString JoinCommand::listText() const
{
    // Bare names: ffmpeg resolves them against the list file's folder, which
    // is the segments' own. The stated length places the next picture exactly
    // where the sound made for this one ends.
    QString text;
    for (SoundPlan::Id id : plan.order()) {
        const SoundPlan::Segment &segment = *plan.segment(id);
        text += QStringLiteral("file '%1'\r\nduration %2\r\n")
                    .arg(QFileInfo(segment.file).fileName(), seconds(segment.timing.duration()));
    }
    return text;
}

// Returns the filter graph, ending in [sound], and appends to inputs the options that open its
// sound files. The graph refers to them by position, so inputs must start empty and follow the
// picture list directly on the command line.
QString JoinCommand::soundFilter(QStringList *inputs) const
{
    if (!plan.hasSound())
        return QString();

    const int rate = plan.rate();
    const QList<SoundPlan::Id> order = plan.order();
    QStringList chains;
    QString joined;
    for (int i = 0; i < order.size(); ++i) {
        const SoundPlan::Segment &segment = *plan.segment(order.at(i));
        // apad adds silence without end, so the cut at this count is what ends each chain, and
        // short and long sounds alike come out at the segment's length.
        const qint64 samples = plan.length(segment.id);
        // A lone segment needs no concat step, so its chain writes the final label itself.
        const QString label =
            order.size() == 1 ? QStringLiteral("[sound]") : QStringLiteral("[s%1]").arg(i);
        joined += label;
        // A segment without sources still gets its length in silence, otherwise the sound of later
        // segments would move forward.
        if (segment.sources.isEmpty()) {
            chains << QStringLiteral("anullsrc=r=%1:cl=stereo,atrim=end_sample=%2%3")
                          .arg(rate)
                          .arg(samples)
                          .arg(label);
            continue;
        }
        QString mixInputs;
        QStringList weights;
        for (SoundSource source : segment.sources) {
            // The plan's offset counts samples: 2400 at a rate of 48000 gives 0.050000 seconds.
            const double offset_s = double(plan.offset(segment.id, source)) / rate;
            *inputs << QStringLiteral("-itsoffset") << seconds(offset_s) << QStringLiteral("-i")
                    << SegmentTiming::soundPath(segment.file, source);
            // Each source adds four strings, so the first one gives 4 / 4 = 1 and the second 8 / 4
            // = 2.
            const int input = inputs->size() / 4; // the picture list is input 0
            const QString aligned =
                segment.sources.size() == 1
                    ? label
                    : QStringLiteral("[s%1%2]").arg(i).arg(CaptureCommand::sourceName(source));
            // Started at the first frame, the offset given to the input.
            chains << QStringLiteral("[%1:a]%2,apad,atrim=end_sample=%3%4")
                          .arg(input)
                          .arg(CaptureCommand::lineUpFilter(rate))
                          .arg(samples)
                          .arg(aligned);
            mixInputs += aligned;
            weights << QString::number(plan.weight(segment.id));
        }
        // In the plan's shares, as they are: every input lasts exactly as long.
        if (segment.sources.size() > 1)
            chains << mixInputs +
                          QStringLiteral("amix=inputs=%1:duration=first:weights=%2:normalize=0%3")
                              .arg(segment.sources.size())
                              .arg(weights.join(QLatin1Char(' ')))
                              .arg(label);
    }
    // Two segments give "[s0][s1]concat=n=2:v=0:a=1[sound]".
    if (order.size() > 1)
        chains << joined + QStringLiteral("concat=n=%1:v=0:a=1[sound]").arg(order.size());
    return chains.join(QLatin1Char(';'));
}

FFmpegCommand JoinCommand::command(const QString &listPath, const QString &outputPath) const
{
    QStringList sounds;
    const QString &track = plan.track();
    // An empty filter means either a ready track or no sound at all; in the latter case only the
    // picture is mapped.
    const QString filter = track.isEmpty() ? soundFilter(&sounds) : QString();
    // Progress as reports for programs, not the log's stats line.
    QStringList arguments{QStringLiteral("-y"),        QStringLiteral("-nostats"),
                          QStringLiteral("-progress"), QStringLiteral("pipe:1"),
                          QStringLiteral("-f"),        QStringLiteral("concat"),
                          QStringLiteral("-safe"),     QStringLiteral("0"),
                          QStringLiteral("-i"),        listPath};
    arguments << sounds;
    // No segment sounds were added in this case, so the track is input 1, as the mapping below
    // expects.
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
                  << QStringLiteral("-ar") << QString::number(plan.rate()) << QStringLiteral("-b:a")
                  << QStringLiteral("%1k").arg(plan.kbps());
    // ffmpeg applies options to the next file named, so these go before the output path; an
    // unknown extension adds none.
    if (const OutputFormat *format = OutputFormat::ofFile(outputPath))
        arguments << format->savedOptions;
    return FFmpegCommand::ffmpeg(arguments << outputPath);
}
