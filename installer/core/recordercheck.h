#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class QProcess;

// Whether an installed recorder can run on this system: its check mode
// loads every library and plugin it uses, and the ffmpeg beside it starts.
// Both run as child processes beside the event loop.
class RecorderCheck : public QObject
{
    Q_OBJECT
public:
    // recorder is the installed program; a run that has not ended after
    // timeoutMs counts as failed.
    explicit RecorderCheck(const QString &recorder, int timeoutMs = 60000,
                           QObject *parent = nullptr);
    ~RecorderCheck() override;
    void start();

signals:
    // Once both have run, or the first has failed: missing is empty when
    // the recorder can run, else what is missing, for the user.
    void finished(const QString &missing);

private:
    void run(const QString &program, const QStringList &arguments);
    void ended(int exitCode, bool crashed);
    void failedToStart();
    void timedOut();
    // The line of its output that tells what is wrong.
    QString tellingLine() const;
    void finish(const QString &missing);

    QString m_recorder;
    QString m_ffmpeg;
    int m_timeoutMs;
    QProcess *m_process = nullptr;
    QTimer m_deadline;
    bool m_onFfmpeg = false;
};
