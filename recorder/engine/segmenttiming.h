#pragma once

#include "engine/capturecommand.h"

#include <QMap>
#include <QString>

// What the join needs to know of one segment besides its picture file: when
// each run took its first picture or sound (on the recording's clock, so runs
// started apart can be lined up), how many frames the picture holds, and the
// sound the saved file gets. Kept beside the segment, so a recording cut
// short can still be saved in step.
struct SegmentTiming {
    static constexpr double kUnknown = -1.0;

    // Seconds of the first frame on the recording's clock, or kUnknown.
    double pictureStart = kUnknown;
    // Frame slots the picture spans (a still picture is not written again
    // for every slot); -1 while the picture run has not ended cleanly.
    qint64 frames = -1;
    QString frameRate = QStringLiteral("29.97");
    // Frames left out because the encoder was behind.
    int dropped = 0;
    // Seconds of each source's first sound on the recording's clock.
    QMap<SoundSource, double> soundStarts;
    // Sound was asked for, whether or not a device delivered any.
    bool withSound = false;
    int audioRate = 44100;
    int audioKbps = 128;

    static QString filePath(const QString &segment);
    static QString soundPath(const QString &segment, SoundSource source);
    // The recording's sound as encoded while recording, named after its
    // first segment: the finished track, the plan it was cut by, the track
    // being written.
    static QString trackPath(const QString &segment);
    static QString trackPlanPath(const QString &segment);
    static QString trackPartPath(const QString &segment);
    // The segment's companion files (timing and sound), those that exist.
    static QStringList companions(const QString &segment);

    static SegmentTiming load(const QString &segment);
    bool save(const QString &segment) const;

    // The picture's length in seconds by its frame count.
    double duration() const;
    // How much later than the first frame the source's first sound was
    // taken; 0 when either time is unknown (a segment cut short early).
    double soundOffset(SoundSource source) const;

    // "start: <seconds>" of the run's input, from ffmpeg's output; kUnknown
    // when the input never opened.
    static double inputStart(const QString &output);
    // Whether a sound file holds any sound, by reading it through.
    static bool holdsSound(const QString &path);
    // Measures the picture of a segment whose run did not end cleanly in
    // frame slots at its frame rate, by reading it through; frames stay -1
    // when ffmpeg could not read it.
    void readFromSegment(const QString &segment);
};
