#pragma once

#include "engine/capturecommand.h"
#include "engine/segmenttiming.h"

#include <QObject>
#include <QStringList>
#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class FFmpegProcess;
class SoundMeter;

// The sound of a whole recording, encoded while it records, so that saving
// only copies it beside the pictures. Every sound run also hands its samples,
// lined up by their timestamps, to this track; the track puts each segment's
// share of them end to end, exactly as the join cuts them from the runs'
// files (the same offsets and sample counts), mixes two sources, and feeds
// one encoder run for the whole recording. The runs' files stay as they are:
// a recording cut short, or one whose segments went otherwise than the track
// expected, is joined from them as before. The track only says it holds the
// recording's sound (a summary beside it) when it matches that join.
class SoundTrack : public QObject
{
    Q_OBJECT
public:
    explicit SoundTrack(QObject *parent = nullptr);
    ~SoundTrack() override;
    SoundTrack(const SoundTrack &) = delete;
    SoundTrack &operator=(const SoundTrack &) = delete;

    // A sound run of the segment started; the track reads its lined-up
    // samples, at rate, from fd (and closes it).
    void addRun(const QString &segment, SoundSource source, int fd, int rate);
    // Every run's samples are also measured there as they are read (set
    // before the first run; the meter outlives the track).
    void setMeter(SoundMeter *meter) { m_meter = meter; }
    // The run's first sound, on the recording's clock.
    void setSoundStart(const QString &segment, SoundSource source, double start_s);
    // The segment's picture starts at moment_us with these sources; its
    // sound follows that of the segments begun before it.
    void beginSegment(const QString &segment, qint64 moment_us, const CaptureCommand &command);
    // The segment's picture has ended: its timing says how long it is.
    void endSegment(const QString &segment, const SegmentTiming &timing);
    // The segment is gone (a standby dropped, a piece without a picture, a
    // removed folder).
    void discardSegment(const QString &segment);
    // The recording ended with these segments: the track is finished and
    // checked against them. finished() follows (queued), also when the track
    // cannot serve.
    void finish(const QStringList &segments);

    // The summary's text for these segments and their frame counts: the
    // join takes the track when the summary beside it says this of its segments.
    static QString summaryText(const QList<QPair<QString, qint64>> &segments);

signals:
    void finished(bool usable);

private:
    struct Run {
        int fd = -1;
        bool ended = false;
        double start_s = SegmentTiming::kUnknown;
        int rate = 0;
        // Stereo 16-bit frames from stream frame `base` on (head: read position).
        std::vector<qint16> samples;
        size_t head = 0;
        qint64 base = 0;
        QByteArray partial;
        qint64 available() const { return base + qint64(samples.size() / 2 - head); }
    };
    struct Piece {
        QString segment;
        std::map<SoundSource, Run> runs;
        bool begun = false;
        bool ended = false;
        bool discarded = false;
        qint64 picture_us = 0;
        QList<SoundSource> sources;
        int rate = 0;
        qint64 frames = -1;
        double duration_s = 0;
        // Track frames: where this piece starts, how many it has had written,
        // and how many it gets once its length is known (-1 before).
        qint64 written = 0;
        qint64 total = -1;
        // The offsets used, by source, fixed at the first frame written.
        std::map<SoundSource, qint64> shift;
    };

    Piece &piece(const QString &segment);
    void run();
    bool readRun(Run &run);
    void produce();
    bool produceFor(Piece &piece);
    void dropOld();
    void forgetDrained();
    void writeOut();
    void fail(const char *why);
    void startEncoder(int rate, int kbps);
    void onEncoderEnded();
    void wake();
    bool checkAgainst(const QStringList &segments) const;

    std::mutex m_mutex;
    std::list<Piece> m_pieces;
    std::vector<Piece *> m_order; // the begun ones, in the order they were begun
    std::vector<qint16> m_out;
    int m_rate = 0;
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
    QList<QPair<QString, qint64>> m_lengths;
    bool m_reported = false;
};
