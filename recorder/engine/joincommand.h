#pragma once

#include "engine/ffmpegcommand.h"
#include "engine/soundplan.h"

#include <QStringList>

// The join of a recording's segments into the saved file. The pictures are
// copied one after another as they are. The sound is laid out by the
// recording's sound plan: each segment's sound lined up with its own picture
// (sound from before the first frame is cut, a late start is filled with
// silence), cut or padded to exactly the picture's length, its sources mixed
// in the plan's shares, and the whole sound encoded once, so no join shifts
// the sound against the picture however many pauses there were. When the
// recording's sound was encoded while it recorded by the same plan, it is
// copied instead.
class JoinCommand
{
public:
    // The plan of these segments (see SoundPlan::ofRecording): a segment cut
    // short is measured, one without a single frame is left out.
    explicit JoinCommand(const QStringList &segments);

    // The segments that hold a picture, in recording order.
    QStringList segments() const { return plan.files(); }
    // The sound encoded while recording, when it serves these segments.
    const QString &soundTrack() const { return plan.track(); }
    // The concat list: each picture with its exact length.
    QString listText() const;
    FFmpegCommand command(const QString &listPath, const QString &outputPath) const;

private:
    QString soundFilter(QStringList *inputs) const;

    SoundPlan plan;
};
