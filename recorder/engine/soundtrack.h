#pragma once

#include "engine/capturecommand.h"
#include "engine/soundplan.h"

#include <QObject>
#include <QStringList>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class FFmpegProcess;
class SoundMeter;

// The sound of a whole recording, encoded while it records, so that saving
// only copies it beside the pictures. Every sound run also hands its samples,
// lined up by their timestamps, to this track; the track fills the
// recording's sound plan as the segments go, puts each segment's share of
// the samples end to end by it, mixes the sources by it, and feeds one
// encoder run for the whole recording. The runs' files stay as they are: a
// recording cut short, or one whose segments went otherwise than the track
// expected, is joined from them by the plan they make. The track only says
// it holds the recording's sound (its plan saved beside it) when its plan is
// the one the runs' files make.
class SoundTrack : public QObject
{
    Q_OBJECT
public:
    explicit SoundTrack(QObject *parent = nullptr);
    ~SoundTrack() override;
    SoundTrack(const SoundTrack &) = delete;
    SoundTrack &operator=(const SoundTrack &) = delete;

    // A segment of the recording, whose picture file is there; it is known
    // to the track by what this gives, its runs may start before its picture.
    SoundPlan::Id addSegment(const QString &file);
    // A sound run of the segment started; the track reads its lined-up
    // samples, at rate, from fd (and closes it).
    void addRun(SoundPlan::Id segment, SoundSource source, int fd, int rate);
    // Every run's samples are also measured there as they are read (set
    // before the first run; the meter outlives the track).
    void setMeter(SoundMeter *meter) { m_meter = meter; }
    // The run's first sound, on the recording's clock.
    void setSoundStart(SoundPlan::Id segment, SoundSource source, double start_s);
    // The segment's picture starts at moment_us with these sources; its
    // sound follows that of the segments begun before it.
    void beginSegment(SoundPlan::Id segment, qint64 moment_us, const CaptureCommand &command);
    // The segment's picture has ended: its timing says how long it is.
    void endSegment(SoundPlan::Id segment, const SegmentTiming &timing);
    // The segment is gone (a standby dropped, a piece without a picture, a
    // removed folder).
    void discardSegment(SoundPlan::Id segment);
    // The recording ended with these segments: the track is finished and
    // checked against them. finished() follows (queued), also when the track
    // cannot serve.
    void finish(const QStringList &segments);

signals:
    void finished(bool usable);

private:
    struct Run {
        int fd = -1;
        bool ended = false;
        int rate = 0;
        // Stereo 16-bit frames from stream frame `base` on (head: read position).
        std::vector<qint16> samples;
        size_t head = 0;
        qint64 base = 0;
        QByteArray partial;
        qint64 available() const { return base + qint64(samples.size() / 2 - head); }
    };
    // The track's own side of a segment of the plan: its runs' samples, and
    // what of its sound has been written.
    struct Piece {
        std::map<SoundSource, Run> runs;
        bool begun = false;
        bool ended = false;
        bool discarded = false;
        qint64 picture_us = 0;
        // Track frames written for it.
        qint64 written = 0;
        // The plan's offsets, by source, as they were at its first frame written.
        std::map<SoundSource, qint64> shift;
    };

    Piece *piece(SoundPlan::Id segment);
    void run();
    void produce();
    bool produceFor(SoundPlan::Id id, Piece &piece);
    void dropOld();
    void forgetDrained();
    void writeOut();
    void fail(const char *why);
    void startEncoder(int rate, int kbps);
    void onEncoderEnded();
    void wake();
    bool checkAgainst(const QStringList &segments) const;

    std::mutex m_mutex;
    SoundPlan m_plan;
    std::map<SoundPlan::Id, Piece> m_pieces;
    std::vector<qint16> m_out;
    bool m_failed = false;
    bool m_finishing = false;
    bool m_allWritten = false;
    int m_encoderFd = -1;
    int m_wake = -1;
    std::atomic<bool> m_quit{false};
    std::thread m_thread;
    SoundMeter *m_meter = nullptr;

    // The GUI thread's own.
    std::unique_ptr<FFmpegProcess> m_encoder;
    QString m_first;
    bool m_reported = false;
};
