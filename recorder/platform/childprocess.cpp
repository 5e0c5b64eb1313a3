#include "platform/childprocess.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

ChildProcess::ChildProcess(QObject *parent) : QProcess(parent), m_parentPid(getpid()) {}

void ChildProcess::setupChildProcess()
{
    // Runs in the forked child before exec.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have died between fork and prctl.
    if (getppid() != m_parentPid)
        raise(SIGTERM);
    if (m_lowPriority)
        (void)nice(5);
}
