#pragma once

#include <QProcess>
#include <memory>

// A QProcess whose child receives SIGTERM when the recorder dies, so no
// ffmpeg keeps recording (or holds a half-written file) after a crash.
class ChildProcess : public QProcess
{
    Q_OBJECT
public:
    explicit ChildProcess(QObject *parent = nullptr);

    // The child runs below normal priority: it yields the processor to the
    // runs that must not fall behind when the machine is busy.
    void setLowPriority(bool low) { m_lowPriority = low; }
    // The child reads this descriptor as its own descriptor number childFd
    // (-1: none).
    void passDescriptor(int fd, int childFd)
    {
        m_passedFd = fd;
        m_childFd = childFd;
    }

    // Kills the child and frees its process once it has ended, beside the
    // event loop: deleting a QProcess that runs waits for it.
    static void killAndForget(std::unique_ptr<QProcess> process);

protected:
    void setupChildProcess() override;

private:
    qint64 m_parentPid = 0;
    bool m_lowPriority = false;
    int m_passedFd = -1;
    int m_childFd = -1;
};
