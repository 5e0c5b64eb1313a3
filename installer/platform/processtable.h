#pragma once

#include <QString>
#include <QVector>

// The current user's processes, read from /proc.
namespace ProcessTable
{

struct Entry {
    qint64 pid = 0;
    // File name of the process's executable.
    QString imageName;
    // Full path of the executable (also when the file was since replaced).
    QString exePath;
};

// Processes of this user, in /proc order; processes that end while the table
// is read are left out.
QVector<Entry> ownProcesses();
// Ends the process at once (SIGKILL); true when it is gone or going.
bool terminate(qint64 pid);
// Asks the process to end as a closed program does (SIGTERM); true when it
// is gone or was asked.
bool askToEnd(qint64 pid);
// True while the process exists and has not ended (a zombie has ended).
bool isRunning(qint64 pid);

} // namespace ProcessTable
