#include "platform/childprocess.h"

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

ChildProcess::ChildProcess(QObject *parent) : QProcess(parent), m_parentPid(getpid()) {}

void ChildProcess::killAndForget(std::unique_ptr<QProcess> process)
{
    if (!process)
        return;
    QProcess *child = process.release();
    child->disconnect();
    if (child->state() == QProcess::NotRunning) {
        child->deleteLater();
        return;
    }
    connect(child, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), child,
            &QObject::deleteLater);
    child->kill();
}

void ChildProcess::setupChildProcess()
{
    // Runs in the forked child before exec.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have died between fork and prctl.
    if (getppid() != m_parentPid)
        raise(SIGTERM);
    if (m_lowPriority)
        (void)nice(5);
    if (m_passedFd >= 0) {
        // dup2 clears close-on-exec, except when the numbers are the same.
        if (m_passedFd == m_childFd)
            fcntl(m_childFd, F_SETFD, 0);
        else
            dup2(m_passedFd, m_childFd);
    }
}
