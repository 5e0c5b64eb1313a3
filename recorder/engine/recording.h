#pragma once

#include "engine/capturecommand.h"
#include "engine/picturestream.h"
#include "platform/soundsourcewatch.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <memory>

class AudioDeviceListing;
class SegmentCapture;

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

    enum class Failure {
        None,
        NoSoundServer,      // sound was asked for and no sound server answers
        SystemSoundMissing, // the system-sound source is not on the sound server
        FolderUnusable,     // the segment folder cannot be written
        DiskFull,
        NoPicture,    // the screen could not be taken: detail says why
        DidNotStart,  // ffmpeg did not start
        AlreadyEnded, // pause or stop found the run already ended
        DidNotEnd,    // a run would not end
        RunFailed,    // a run ended by itself: detail is what ffmpeg said
        RunKilled,    // a run was killed from outside
    };
    Q_ENUM(Failure)

    // Options for the next segment: the bar's inputs.
    CaptureCommand command;
    QString extension;
    QString outputFolder;

    explicit Recording(QObject *parent = nullptr);
    ~Recording() override;

    // Starts taking the picture, and the first segment's sound runs, ahead
    // of start(), while idle: a run delivers its first sound a few tenths of
    // a second after it starts, which would otherwise be cut from the start
    // of the recording. Does nothing when the listing or folder would make
    // start() fail.
    void prepare(const AudioDeviceListing &listing);
    // The listing tells the sound sources; it is not needed (nor waited for)
    // when no sound is recorded.
    void start(const AudioDeviceListing &listing);
    // Only while recording; a pause before the first frame is ignored.
    void pause();
    // While paused, or queued while the pause is still ending its runs.
    void resume();
    // While starting or recording: ends the segment; while paused: at once;
    // while pausing: once paused.
    void stop();

    State state() const { return m_state; }
    Failure failure() const { return m_failure; }
    // Kept segments: each holds a picture.
    const QStringList &segments() const { return m_segments; }
    bool recordsSound() const { return !command.soundSources().isEmpty(); }
    QString segmentFolder() const;
    // Where the frames come from (tests give it a source of their own).
    PictureStream &picture() { return m_picture; }
    // What the recording lost, or got back, while it went on, in order.
    const QStringList &notices() const { return m_notices; }

signals:
    void stateChanged(Recording::State state);
    // The picture run's progress reports, for the elapsed time.
    void pictureOutput(const QString &text);
    void segmentStarted();
    void finished(const QStringList &segments);
    void failed(Recording::Failure failure, const QString &message);
    // One more of notices().
    void noticed(const QString &text);

private:
    Failure soundProblem(const AudioDeviceListing &listing, QString *message);
    QString nextSegmentName() const;
    bool openPicture(QString *error);
    void startSegment(qint64 moment_us);
    // The next segment's sound runs, started while idle or paused.
    void startStandby();
    void dropStandby();
    std::unique_ptr<SegmentCapture> takeStandby();
    void endSegment(State ending, qint64 moment_us);
    void onPictureEnded();
    void finishOnceEnded();
    void onRunEndedByItself();
    void fail(Failure failure, const QString &message);
    void setState(State state);
    QString folderProblem(Failure *failure) const;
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
    // The picture's source gave out (a desktop that stopped sharing).
    void onPictureLost();
    void watchFolder();
    void onFolderChanged();
    void stopWatching();
    // Recording time so far, as the bar counts it.
    qint64 recorded_us() const;
    void tell(const QString &text);
    QString runFailureText() const;

    PictureStream m_picture;
    State m_state = State::Idle;
    Failure m_failure = Failure::None;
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
    SoundSourceWatch sourceWatch;
    QList<SoundSource> lostSources;
    qint64 m_endedSpan_us = 0; // the recorded time of the segments ended so far
    qint64 m_keptSince_us = 0; // the recorded time at which the folder was last lost
    QStringList m_notices;
    // Asked for while the pause was still ending its picture run.
    enum class AfterPause { Stay, Resume, Stop } afterPause = AfterPause::Stay;
};
