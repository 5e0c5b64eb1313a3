#pragma once

#include "engine/ffmpegcommand.h"
#include "engine/segmenttiming.h"

#include <QList>
#include <QStringList>

// The join of a recording's segments into the saved file. The pictures are
// copied one after another as they are. Each segment's sound is lined up
// with its own picture by the runs' clocks (sound from before the first frame
// is cut, a late start is filled with silence), cut or padded to exactly the
// picture's length, and the whole sound is encoded once, so no join shifts
// the sound against the picture however many pauses there were. When the
// recording's sound was encoded while it recorded, cut in just this way
// (its summary names these segments and lengths), it is copied instead.
class JoinCommand
{
public:
    // Reads each segment's timing; a segment whose run did not end cleanly
    // has its frames counted. Segments without a single frame are left out.
    explicit JoinCommand(const QStringList &segments);

    // The segments that hold a picture, in recording order.
    QStringList segments() const;
    // The sound encoded while recording, when it serves these segments.
    const QString &soundTrack() const { return track; }
    // The concat list: each picture with its exact length.
    QString listText() const;
    FFmpegCommand command(const QString &listPath, const QString &outputPath) const;

private:
    struct Piece {
        QString segment;
        SegmentTiming timing;
        QList<SoundSource> sounds;
    };

    QString soundFilter(QStringList *inputs) const;

    void findSoundTrack();

    QList<Piece> pieces;
    QString track;
    int audioRate = 44100;
    int audioKbps = 128;
};
