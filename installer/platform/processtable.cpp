/*
 * Finds the current user's processes through /proc and ends them with signals. Each call looks at
 * the system anew and nothing is cached, so a listed process can be gone by the time its pid is
 * used.
 */
#include "platform/processtable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The executable's file name; the kernel marks a replaced or deleted file
// with " (deleted)", which is not part of the name.
QString exePathOf(const QString &procDir)
{
    QString target = QFile::symLinkTarget(procDir + QStringLiteral("/exe"));
    const QString deleted = QStringLiteral(" (deleted)");
    if (target.endsWith(deleted))
        target.chop(deleted.size());
    return target;
}

} // namespace

QVector<ProcessTable::Entry> ProcessTable::ownProcesses()
{
    QVector<Entry> entries;
    const uid_t uid = geteuid();
    const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &name : names) {
        bool isPid = false;
        const qint64 pid = name.toLongLong(&isPid);
        if (!isPid)
            continue;
        const QString dir = QStringLiteral("/proc/") + name;
        struct stat info;
        if (stat(QFile::encodeName(dir).constData(), &info) != 0 || info.st_uid != uid)
            continue;
        const QString exe = exePathOf(dir);
        // The link reads as empty when the process has just ended or has no executable, as with
        // kernel threads.
        if (!exe.isEmpty())
            entries.append({pid, QFileInfo(exe).fileName(), exe});
    }
    return entries;
}

bool ProcessTable::terminate(qint64 pid)
{
    // ESRCH means the process is already gone, which counts as success. pid must be positive: kill
    // takes 0 as the caller's own process group.
    return kill(static_cast<pid_t>(pid), SIGKILL) == 0 || errno == ESRCH;
}

bool ProcessTable::askToEnd(qint64 pid)
{
    return kill(static_cast<pid_t>(pid), SIGTERM) == 0 || errno == ESRCH;
}

bool ProcessTable::isRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // "pid (name) S ...": the state follows the last ")".
    const QByteArray line = stat.readAll();
    // The name may itself hold a ")", so the last one counts. In "7 (x) Z 1" close is 4 and index
    // 6 holds Z, so the result is false.
    const int close = line.lastIndexOf(')');
    return close >= 0 && line.size() > close + 2 && line.at(close + 2) != 'Z' &&
           line.at(close + 2) != 'X';
}
