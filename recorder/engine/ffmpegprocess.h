#pragma once

#include "engine/ffmpegcommand.h"

#include <QObject>
#include <QProcess>
#include <memory>

// One run of ffmpeg: relays its output, keeps the first block after the
// first line for error reports, and ends the run with "q" or by force.
class FFmpegProcess : public QObject
{
    Q_OBJECT
public:
    enum Result {
        Success = 0,
        AlreadyRunning = -2,
        NotRunning = -3,
        DidNotStart = -11,
    };
    static constexpr int kDefaultTimeout_ms = 30000;

    explicit FFmpegProcess(int startTimeout_ms = kDefaultTimeout_ms, QObject *parent = nullptr);

    // Starts the run without waiting for it: a program that cannot be started
    // returns DidNotStart at once where that is known at once, else ends the
    // run (sig_finished) with didNotStart() set, also when it has not started
    // within the start time-out.
    int start(const FFmpegCommand &command);
    // For runs started after this call: below normal priority.
    void setLowPriority(bool low) { m_lowPriority = low; }
    // For runs started after this call: the run reads fd as its descriptor childFd.
    void passDescriptor(int fd, int childFd)
    {
        m_passedFd = fd;
        m_childFd = childFd;
    }
    // Asks the run to end ("q") without waiting, so several runs can end
    // together; each end follows as sig_finished.
    void requestStop();
    // Ends the run at once, for a run with nothing worth keeping; its end
    // follows as sig_finished.
    void abort();
    bool isRunning() const { return running == 1; }
    QString output() const { return m_output; }
    // Everything the current run printed, up to its first 64 KiB: an error
    // may come in a later block than the banner.
    QString transcript() const { return QString::fromUtf8(m_transcript); }
    // The last few KiB the run printed: its final statistics.
    QString tail() const { return QString::fromUtf8(m_tail); }
    // Whether the last run ended by itself with exit code 0.
    bool exitedCleanly() const { return m_exitStatus == QProcess::NormalExit && m_exitCode == 0; }
    // Whether the last run was ended by a signal (killed or crashed).
    bool crashed() const { return !m_startFailed && m_exitStatus == QProcess::CrashExit; }
    // Whether the last run never started.
    bool didNotStart() const { return m_startFailed; }

    // The whole output of a short command, or an empty string when it did not
    // start or did not end within the time limit (which applies to each).
    static QString runAndWait(const FFmpegCommand &command, int timeout_ms = kDefaultTimeout_ms);
    // A short command started, its output read when it has ended.
    static std::unique_ptr<QProcess> startChild(const FFmpegCommand &command);

signals:
    void sig_readyRead(QString line);
    void sig_finished();

private slots:
    void on_readyRead();
    void on_finished(int exitCode, QProcess::ExitStatus exitStatus);
    void on_errorOccurred(QProcess::ProcessError error);

private:
    QProcess *process = nullptr;
    int running = 0;
    QString m_output;
    QByteArray m_transcript;
    QByteArray m_tail;
    int m_startTimeout_ms;
    bool m_lowPriority = false;
    int m_passedFd = -1;
    int m_childFd = -1;
    int m_exitCode = -1;
    bool m_startFailed = false;
    QProcess::ExitStatus m_exitStatus = QProcess::NormalExit;
};
