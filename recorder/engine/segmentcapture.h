#pragma once

#include "engine/capturecommand.h"
#include "engine/soundplan.h"

#include <QObject>
#include <list>
#include <memory>

class FFmpegProcess;
class PictureFeed;
class PictureStream;
class SoundTrack;

// One segment of a recording: the picture run, which encodes the recorder's
// own frames from the key's moment on, and one run per sound source, asked to
// end together. The picture never waits for a sound device; the timing file
// beside the segment records how to line them up. The sound runs may start
// ahead of the picture: what they take before its first frame is cut when the
// segments are joined.
class SegmentCapture : public QObject
{
    Q_OBJECT
public:
    SegmentCapture(const QString &segment, const CaptureCommand &command,
                   QObject *parent = nullptr);
    ~SegmentCapture() override;

    // The recording's sound track, which gets this segment's sound as it is
    // recorded; before the runs start.
    void setSoundTrack(SoundTrack *track);

    // Each gives FFmpegProcess::Success, or the code of the run that did not
    // start (the runs started before it are ended again).
    // Every run, the picture first, its frames from moment_us on.
    int start(PictureStream *stream, qint64 moment_us);
    // The sound runs alone: a standby for a segment not yet started.
    int startSound();
    // The picture run of a standby, with the recording's options as they are
    // now (the sound runs keep those they were started with).
    int startPicture(const CaptureCommand &command, PictureStream *stream, qint64 moment_us);
    // Whether the sound runs started from this command record what it asks for.
    bool recordsSoundOf(const CaptureCommand &command) const;
    // Ends the segment at moment_us: every run is asked to end, none is
    // waited for (pictureEnded() or pictureDidNotEnd() follows).
    // FFmpegProcess::Success, or NotRunning when the picture had already
    // ended. Sound runs end on their own soon after.
    int stop(qint64 moment_us);
    bool hasEnded() const;

    const QString &segment() const { return m_segment; }
    bool hasPicture() const { return m_firstFrameSeen; }
    // The picture's moments: its start, and its end once stopped.
    qint64 start_us() const { return m_start_us; }
    qint64 end_us() const { return m_end_us; }
    // The run that ended by itself, once one has, and whether it was a sound run.
    const FFmpegProcess *endedRun() const { return m_endedRun; }
    bool endedRunIsSound() const { return m_endedRun && !m_endedPicture; }
    SoundSource endedRunSource() const { return m_endedSource; }
    // Ends any run still going and removes the segment and its companions:
    // a piece without a picture is no recording.
    void discard();

signals:
    // One of the picture run's output blocks (its progress reports).
    void pictureOutput(const QString &text);
    void firstFrame();
    // After stop(): the picture run has ended; then every run has.
    void pictureEnded();
    // After stop(): the picture run would not end in time and was ended by force.
    void pictureDidNotEnd();
    void ended();
    // A run ended without being asked to; the others keep running.
    void runEndedByItself();

private:
    struct Run {
        std::unique_ptr<FFmpegProcess> process;
        bool picture = false;
        SoundSource source = SoundSource::System;
        bool started = false; // its input has opened
        bool finished = false;
    };

    int startRun(Run run, const FFmpegCommand &command, int passedFd = -1);
    void onOutput(Run &run, const QString &text);
    void onFinished(Run &run);
    void saveTiming();
    void endPicture();

    QString m_segment;
    CaptureCommand m_command;
    SegmentTiming m_timing;
    std::list<Run> runs; // each run's handlers hold it by reference
    PictureStream *m_stream = nullptr;
    SoundTrack *m_track = nullptr;
    // What the track knows this segment by.
    SoundPlan::Id m_trackId = 0;
    std::unique_ptr<PictureFeed> m_feed;
    qint64 m_start_us = 0;
    qint64 m_end_us = 0;
    bool stopping = false;
    bool m_discarded = false;
    bool m_firstFrameSeen = false;
    const FFmpegProcess *m_endedRun = nullptr;
    bool m_endedPicture = false;
    SoundSource m_endedSource = SoundSource::System;
};
