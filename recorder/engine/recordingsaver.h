#pragma once

#include "engine/ffmpegprocess.h"

#include <QObject>
#include <QStringList>

class JoinCommand;

// Turns the segments of a finished recording into the saved file: joins them
// (pictures copied; the sound copied from the track encoded while recording,
// or else lined up and encoded once) beside the final name, then moves the
// file there, removes what served only the join and marks the segment folder
// as saved. On any failure the segments stay where they are.
class RecordingSaver : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        Running,
        Saved,
        NotStarted, // the join could not start: no picture, no list file, no ffmpeg
        Failed,     // the join ended without a good file: complaint() says why
        Cancelled,
    };
    Q_ENUM(Outcome)

    RecordingSaver(const QString &outputFolder, const QString &targetPath,
                   const QStringList &segments, QObject *parent = nullptr);

    // Starts the saving, which goes on beside the event loop;
    // Outcome::NotStarted at once when there is nothing to save, else told
    // by finished() like any other outcome.
    Outcome start();
    // Stops a join under way; the half-written file goes.
    void cancel();
    Outcome outcome() const { return m_outcome; }
    // What ffmpeg said about a failed join, from the joiner's own complaint on.
    QString complaint() const { return m_complaint; }
    // The segments still on disk (a folder removed meanwhile took its own).
    QStringList keptSegments() const;

    // The share of the segments' total size a piece of ffmpeg's output says
    // is written, in percent, or -1 when it tells nothing.
    static int progressPercent(const QString &text, qint64 totalBytes);

signals:
    void progress(int percent);
    void finished(RecordingSaver::Outcome outcome);

private:
    void startJoin(const JoinCommand &join);
    void onOutput(const QString &text);
    void onJoinEnded();
    void finish(Outcome outcome);
    void tidyAfterSaving();
    bool writeListFile(const QString &text);
    QString listPath() const { return joined.first() + QStringLiteral(".txt"); }

    FFmpegProcess runner;
    QString outputFolder;
    QString targetPath;
    QString outputPath;
    QStringList segments;
    // The segments with a picture, the ones joined.
    QStringList joined;
    qint64 totalBytes = 0;
    Outcome m_outcome = Outcome::NotStarted;
    QString m_complaint;
};
