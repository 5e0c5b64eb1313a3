#pragma once

#include "engine/segmenttiming.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

// How a recording's sound is laid out, segment after segment: where each
// source's sound starts against the segment's first frame, how many samples
// the segment gets, and each source's share of the mix. The track encoded
// while recording cuts the runs' samples by it, and the join cuts the runs'
// files by it; neither computes any of it itself, so the two cannot part.
// The track saves the plan it was cut by beside itself; a recording cut short
// has its plan made again from the files its runs left.
class SoundPlan
{
public:
    // A segment as the plan knows it, whatever its file is called.
    using Id = int;
    struct Segment {
        Id id = 0;
        // Its picture file, which the join lists.
        QString file;
        // Its runs' moments, its frame count and its rates.
        SegmentTiming timing;
        // The sources whose sound it takes.
        QList<SoundSource> sources;
        // Its picture has started: it has its place in the recording.
        bool placed = false;
    };

    // A segment whose sound runs may start before its picture (a standby).
    Id add(const QString &file);
    // Its picture started at start_s with these sources, at these rates: it
    // follows the segments placed before it.
    void place(Id id, double start_s, const QList<SoundSource> &sources, int rate, int kbps);
    void setSoundStart(Id id, SoundSource source, double start_s);
    // Its picture has ended: its frame count, and its start as its first frame fell.
    void setEnded(Id id, const SegmentTiming &timing);
    // It is no part of the recording (dropped, or gone with its folder).
    void remove(Id id);

    const Segment *segment(Id id) const;
    // The placed segments, in recording order.
    QList<Id> order() const;
    QStringList files() const;
    // The rates of the first placed segment, which the whole sound has.
    int rate() const;
    int kbps() const;
    // Whether the recording has sound at all: a source, or sound asked for
    // (a device that never delivered still leaves a silent track).
    bool hasSound() const;
    bool hasSources() const;

    // Samples from the segment's first frame to the source's first sound
    // (negative: sound from before it, which is cut; later: silence first);
    // 0 while either is unknown.
    qint64 offset(Id id, SoundSource source) const;
    bool knowsSoundStart(Id id, SoundSource source) const;
    // Samples of the segment's sound: exactly its picture's length, counted
    // from the recording's start so that rounding never adds up over many
    // segments; -1 until it and those before it have ended.
    qint64 length(Id id) const;
    // Each of the segment's sources' share of its sound.
    double weight(Id id) const;

    // The sound encoded while recording by this plan, when it holds the
    // recording's sound; empty when the sound is cut from the runs' files.
    const QString &track() const { return m_track; }
    // Same segments (by their files), frames and sources: what decides that
    // a track cut by one plan serves the other.
    bool sameSegments(const SoundPlan &other) const;

    // The plan the files of these segments make, as their runs left them:
    // a segment cut short has its frames counted and its sound files read
    // through (unless not to measure: then it counts as without a picture);
    // one without a single frame is left out.
    static SoundPlan ofRuns(const QStringList &segments, bool measure = true);
    // The same, taking the track encoded while recording when the plan it
    // was saved with (or the summary an older version saved) is this one.
    static SoundPlan ofRecording(const QStringList &segments);
    // Beside the track, named after its first segment.
    bool save(const QString &path) const;

private:
    Segment *find(Id id);
    static bool readSaved(const QString &path, const SoundPlan &runs, SoundPlan *saved);

    std::vector<Segment> m_segments; // the placed ones in order, then the others
    Id m_next = 0;
    QString m_track;
};
