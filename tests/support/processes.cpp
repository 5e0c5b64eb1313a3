/*
 * Runs command-line tools to their end and looks up processes in /proc. The lookups build on each
 * other: statFields() splits a stat line, childProcesses() compares the parent ids in it, and two
 * searches go through the command lines of those children. Nothing is cached, so a process may
 * vanish between two reads; its files then fail to open and it counts as no match.
 */
#include "support/processes.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace
{

// The fields after "pid (name) ": the name may hold blanks and brackets.
QList<QByteArray> statFields(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    // From "7 (a) b) S 1 ..." the cut behind the last bracket leaves "S 1 ...": field 0 is the
    // state, field 1 the parent's id.
    return text.mid(text.lastIndexOf(')') + 2).split(' ');
}

} // namespace

QString toolOutput(const QString &program, const QStringList &arguments, int *exitCode)
{
    QProcess tool;
    tool.start(program, arguments);
    const bool ended = tool.waitForFinished(60000);
    // -1 covers a tool that could not start, crashed or outlasted the minute.
    if (exitCode)
        *exitCode = ended && tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

QString xdotoolSearch(const QStringList &arguments)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        QProcess search;
        search.start(QStringLiteral("xdotool"), QStringList{QStringLiteral("search")} + arguments);
        if (!search.waitForFinished(60000))
            break;
        // An empty result without an X error is a real "no match" and is returned at once.
        if (!search.readAllStandardError().contains("X Error"))
            return QString::fromUtf8(search.readAllStandardOutput()).trimmed();
    }
    return QString();
}

QList<qint64> childProcesses(qint64 parent)
{
    QList<qint64> found;
    const QByteArray wanted = QByteArray::number(parent);
    const QStringList entries =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        const QList<QByteArray> fields = isPid ? statFields(pid) : QList<QByteArray>();
        if (fields.size() > 1 && fields.at(1) == wanted)
            found << pid;
    }
    return found;
}

bool listingSoundDevices(qint64 parent)
{
    for (qint64 pid : childProcesses(parent)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // A zombie's cmdline reads empty, so it does not match.
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains("-sources"))
            return true;
    }
    return false;
}

qint64 capturingFfmpegOf(qint64 parent)
{
    for (qint64 pid : childProcesses(parent)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains("pipe:3"))
            return pid;
    }
    return 0;
}

bool processAlive(qint64 pid)
{
    const QList<QByteArray> fields = statFields(pid);
    return !fields.isEmpty() && !fields.first().startsWith('Z');
}
