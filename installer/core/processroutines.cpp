/*
 * Starts programs and finds or ends running ones, on top of ProgramStarter and ProcessTable.
 * RunAsShellUser and RunWithOwnToken share run and differ in how they choose the user.
 * IsProgramRunningIn and EndProgramsIn go through programsIn, which compares the executable's
 * folder as well as its name, so a copy in another folder is left alone; OpenProcessByName goes by
 * name only.
 */
#include "core/processroutines.h"
#include "platform/processtable.h"
#include "platform/programstarter.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace
{

bool sameImage(const QString &image, const QString &wanted)
{
    return image.trimmed().compare(wanted, Qt::CaseInsensitive) == 0;
}

qint64 run(const QString &cmd, ProgramStarter::User user, bool wait, const QString &dir)
{
    // The result depends on wait: without it, whatever startDetached returns; with it, the code
    // from runAndWait.
    if (!wait)
        return ProgramStarter::startDetached(cmd, {}, dir, user);
    bool ok = false;
    const int code = ProgramStarter::runAndWait(cmd, {}, dir, user, &ok);
    return ok ? code : 0;
}

// Processes of this user named imageName whose executable lies directly in
// folder.
QVector<qint64> programsIn(const QString &folder, const QString &imageName)
{
    QVector<qint64> found;
    const QString dir = QDir(folder).canonicalPath();
    // canonicalPath is empty for a folder that does not exist. Going on would match processes
    // whose own folder cannot be resolved either, since both sides would be empty.
    if (dir.isEmpty())
        return found;
    const QVector<ProcessTable::Entry> processes = ProcessTable::ownProcesses();
    for (const ProcessTable::Entry &process : processes) {
        if (sameImage(process.imageName, imageName) &&
            QDir(QFileInfo(process.exePath).path()).canonicalPath() == dir)
            found.append(process.pid);
    }
    return found;
}

} // namespace

bool IsVistaOrLater()
{
    return true;
}

qint64 OpenProcessByName(const QString &imageName)
{
    const QVector<ProcessTable::Entry> processes = ProcessTable::ownProcesses();
    for (const ProcessTable::Entry &process : processes) {
        if (process.imageName.compare(imageName, Qt::CaseInsensitive) == 0)
            return process.pid;
    }
    return 0;
}

qint64 RunAsShellUser(const QString &cmd, bool useOwnToken, bool show, bool wait,
                      const QString &dir)
{
    // Accepted for the callers' sake but without effect here.
    Q_UNUSED(show)
    return run(cmd, useOwnToken ? ProgramStarter::User::Own : ProgramStarter::User::DesktopUser,
               wait, dir);
}

qint64 RunWithOwnToken(const QString &cmd, bool keepIntegrity, bool show, bool wait,
                       const QString &dir)
{
    // There is no lower integrity level to drop to; the own user it is.
    Q_UNUSED(keepIntegrity)
    Q_UNUSED(show)
    return run(cmd, ProgramStarter::User::Own, wait, dir);
}

bool IsProgramRunningIn(const QString &folder, const QString &imageName)
{
    return !programsIn(folder, imageName).isEmpty();
}

bool EndProgramsIn(const QString &folder, const QString &imageName, int graceMs)
{
    QVector<qint64> asked;
    for (const qint64 pid : programsIn(folder, imageName)) {
        // Only processes that took the request are waited for and, if need be, terminated below.
        if (ProcessTable::askToEnd(pid))
            asked.append(pid);
    }
    const QDeadlineTimer deadline(graceMs);
    const auto anyRunning = [&asked] {
        return std::any_of(asked.cbegin(), asked.cend(), ProcessTable::isRunning);
    };
    // Looks every 20 ms and leaves early once all have ended, so graceMs is an upper limit rather
    // than a fixed delay. With 0 the processes get no time to close by themselves.
    while (anyRunning() && !deadline.hasExpired())
        QThread::msleep(20);
    bool result = true;
    for (const qint64 pid : qAsConst(asked)) {
        // Checked again per process, as some may have ended in time while others used up the grace
        // period.
        if (ProcessTable::isRunning(pid) && !ProcessTable::terminate(pid))
            result = false;
    }
    return result;
}
