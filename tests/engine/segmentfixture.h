#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

// The fixture's picture and sound rates.
constexpr double kFrameRate = 29.97;
constexpr int kSampleRate = 48000;

// Runs ffmpeg with the arguments and returns what it wrote to its output;
// *ok tells whether it succeeded.
QByteArray runFfmpeg(const QStringList &arguments, bool *ok);

// One recorded segment as the runs leave it: its picture length, flashes at
// the given seconds, and per source when its sound began against the first
// frame and how long it went on (a beep sounds with every flash).
struct SegmentPlan {
    double picture_s;
    QList<double> flashes_s;
    QList<double> soundOffsets_s; // [system, microphone]; an absent source is left out
    QList<double> soundLengths_s;
};

// Writes the picture, the sound files and the timing that a recording's runs
// leave for one segment, from generated pictures and sounds: a black picture
// that flashes white, and a beep in every source with each flash. The frame
// count is left for the join to read, as after a run cut short.
bool writeRecordedSegment(const QString &path, const SegmentPlan &plan, double start);

// The same with the picture run's end as it is after a clean end: its frame
// count is in the timing.
bool writeEndedSegment(const QString &path, const SegmentPlan &plan, double start);

// The sound of a file as a player plays it: mono, at the fixture's rate,
// samples back to back.
QByteArray playedSound(const QString &file);
// Seconds at which a beep begins in such sound.
QList<double> beepStarts(const QByteArray &pcm);

Q_DECLARE_METATYPE(SegmentPlan)
