#pragma once

#include <QProcess>

// A QProcess whose child receives SIGTERM when the recorder dies, so no
// ffmpeg keeps recording (or holds a half-written file) after a crash.
class ChildProcess : public QProcess
{
    Q_OBJECT
public:
    explicit ChildProcess(QObject *parent = nullptr);

protected:
    void setupChildProcess() override;

private:
    qint64 m_parentPid = 0;
};
