#pragma once

#include <QList>
#include <QString>

// The markers of avmarker found in a recorded file, and its timing: the
// picture's white flashes by frame timestamps, the beeps by counting decoded
// sound samples from the sound's start, back to back, as a player plays
// them (whatever the sound packets' own timestamps say).
struct SyncReading {
    QString error; // empty when the file could be read
    double format_s = 0;
    double video_s = 0; // the streams' durations, -1 when missing
    double audio_s = -1;
    bool hasSound = false;
    int frames = 0;
    // The longest time between two frames: picture missing in between.
    double longestGap_s = 0;
    QList<double> flashes; // first white frame of each flash, s
    QList<double> beeps;   // onset of each beep, s
    double soundPeak = 0;  // 0..1 of full scale: is there any sound at all

    // Sound minus picture for each flash, ms (+: sound late); a flash with
    // no beep within half a second gets none.
    QList<double> offsets_ms() const;
    QString summary() const;
};

namespace SyncProbe
{
SyncReading read(const QString &path);
}
