#pragma once

#include "engine/capturecommand.h"
#include "engine/picturestream.h"
#include "engine/recordingreport.h"
#include "engine/silencewatch.h"
#include "engine/soundmeter.h"
#include "engine/soundsources.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <memory>

class AudioDeviceListing;
class SegmentCapture;
class SoundTrack;

// The flow of one recording: its segments, their runs, its state and how it
// failed. The recording bar only shows it and drives it; tests and the bench
// drive it directly.
class Recording : public QObject
{
    Q_OBJECT
public:
    enum class State {
        Idle,      // not started
        Starting,  // a segment's runs are up, its first frame not yet taken
        Recording, // the picture is being recorded
        Pausing,   // the segment's picture run is ending
        Paused,
        Stopping, // the last picture run, then every sound run, is ending
        Finished, // finished() was emitted
        Failed,   // failed() was emitted
    };
    Q_ENUM(State)

    using Failure = RecordingFailure::Kind;

    // Options for the next segment: the bar's inputs.
    RecordingOptions options;

    explicit Recording(QObject *parent = nullptr);
    ~Recording() override;

    // Starts taking the picture, and the first segment's sound runs, ahead
    // of start(), while idle: a run delivers its first sound a few tenths of
    // a second after it starts, which would otherwise be cut from the start
    // of the recording. Does nothing when the listing or folder would make
    // start() fail.
    void prepare(const AudioDeviceListing &listing);
    // The same with the recording's own listing, run beside the event loop
    // (a sound server may not answer).
    void prepareListed();
    // The listing tells the sound sources; it is not needed (nor waited for)
    // when no sound is recorded.
    void start(const AudioDeviceListing &listing);
    // The same with the recording's own listing: without sound at once, with
    // sound once listed (most likely already, since prepareListed()).
    void startListed();
    // A start waits for the listing.
    bool isStartPending() const { return m_startPending; }
    // Only while recording; a pause before the first frame is ignored.
    void pause();
    // While paused, or queued while the pause is still ending its runs.
    void resume();
    // While starting or recording: ends the segment; while paused: at once;
    // while pausing: once paused; while a start waits for the listing: as a
    // start stopped at once.
    void stop();

    State state() const { return m_state; }
    Failure failure() const { return m_failure.kind; }
    // Kept segments: each holds a picture.
    const QStringList &segments() const { return m_segments; }
    bool recordsSound() const { return !chosenCommand().soundSources().isEmpty(); }
    QString segmentFolder() const;
    // Where the frames come from (tests give it a source of their own).
    PictureStream &picture() { return m_picture; }
    // Where the sound devices are listed and followed: the sound server's
    // unless given others while idle.
    void setSoundSources(std::unique_ptr<SoundSources> sources);
    // What the recording lost, or got back, while it went on, in order.
    const QList<RecordingNotice> &notices() const { return m_notices; }

signals:
    void stateChanged(Recording::State state);
    // The picture run's progress reports, for the elapsed time.
    void pictureOutput(const QString &text);
    void segmentStarted();
    void finished(const QStringList &segments);
    void failed(const RecordingFailure &failure);
    // One more of notices().
    void noticed(const RecordingNotice &notice);
    // How loud a chosen source is, every 50 ms, from the standby's runs
    // before the start and in pauses, from the recorded runs while recording.
    void levelMeasured(const SoundLevel &level);

private:
    Failure soundProblem(const AudioDeviceListing &listing);
    QString nextSegmentName() const;
    bool openPicture(QString *error);
    void startSegment(qint64 moment_us);
    // A segment of this recording, its sound going to the recording's track.
    std::unique_ptr<SegmentCapture> makeSegment();
    // The next segment's sound runs, started while idle or paused.
    void startStandby();
    void dropStandby();
    std::unique_ptr<SegmentCapture> takeStandby();
    void endSegment(State ending, qint64 moment_us);
    void onPictureEnded();
    void finishOnceEnded();
    void onRunEndedByItself();
    void fail(const RecordingFailure &failure);
    void fail(Failure kind) { fail(RecordingFailure{kind, {}, {}, false}); }
    void setState(State state);
    RecordingFailure folderProblem() const;
    // The command the options ask for, every chosen sound source included.
    CaptureCommand chosenCommand() const;
    // The command of the next segment: the sound sources that are gone from
    // the sound server are left out (the server would hand their streams
    // another source), silence takes their place.
    CaptureCommand segmentCommand() const;
    // Puts a segment whose picture has ended among the kept ones (or away)
    // and keeps it until its sound runs have ended.
    void retire(SegmentCapture *segment);
    // Ends the current segment now and goes on in a new one at once.
    void switchSegment();
    void followSources();
    void onSourcesListed(const QStringList &names);
    // The sound server went: silence for every source until it is back.
    void onServerLost();
    // The next segment records what segmentCommand() says now.
    void applySources();
    // Our system-sound source lasts while its server runs: one that came
    // back without it gets it again.
    void reloadSystemSound();
    // The picture's source gave out (a desktop that stopped sharing, an
    // area that left the screen).
    void onPictureLost(PictureLoss why);
    void watchFolder();
    void onFolderChanged();
    // Whether what the recording keeps in its folder went: the folder
    // removed (also when it was made again before the change was read) or
    // the files in it.
    bool keptFilesGone() const;
    void stopWatching();
    // Recording time so far, as the bar counts it.
    qint64 recorded_us() const;
    void tell(RecordingNotice notice);
    void onLevel(const SoundLevel &level);
    void checkSilence();
    // The end of what the ended run said, without its progress reports.
    QString runComplaint() const;

    PictureStream m_picture;
    // Made with the first sound run; outlives every segment that feeds it.
    std::unique_ptr<SoundTrack> m_track;
    bool m_trackFinished = false;
    State m_state = State::Idle;
    RecordingFailure m_failure;
    std::unique_ptr<SegmentCapture> current;
    std::unique_ptr<SegmentCapture> standby;
    // A standby's sound is cut when the segment starts, so it is renewed
    // rather than left to fill the disk through a long pause.
    QTimer standbyRenewal;
    // Earlier segments whose sound runs are still ending.
    QList<SegmentCapture *> ending;
    QStringList m_segments;
    // The segment folder vanishing is noticed at once: what is written into
    // a removed folder is lost.
    QFileSystemWatcher folderWatch;
    // The watched folder itself (device and inode), told from one made again.
    QPair<quint64, quint64> watchedFolder;
    std::unique_ptr<SoundSources> sounds;
    QList<SoundSource> lostSources;
    bool serverLost = false;
    // Those lost before the server went: what its return is compared with.
    QList<SoundSource> lostBeforeServer;
    // Sources whose run ended by itself though the server was there; left
    // out until the server comes back.
    QList<SoundSource> failedSources;
    // The system-sound source is being loaded again: its coming is no news.
    bool reloadingSystemSound = false;
    // As the device listing names it; empty until listed.
    QString micName;
    qint64 m_endedSpan_us = 0; // the recorded time of the segments ended so far
    qint64 m_keptSince_us = 0; // the recorded time at which the folder was last lost
    QList<RecordingNotice> m_notices;
    // Fed by the track's reading thread.
    SoundMeter m_meter;
    SilenceWatch m_silence;
    QTimer silenceCheck;
    bool m_silenceWatched = false;
    bool m_startPending = false;
    bool m_stopWhenStarted = false;
    // Asked for while the pause was still ending its picture run.
    enum class AfterPause { Stay, Resume, Stop } afterPause = AfterPause::Stay;
};
