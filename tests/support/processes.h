#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Processes for tests: command-line tools run to their end, and processes as
// /proc shows them, to look at the recorder's children from outside.

// Runs the tool (for at most a minute) and returns its standard output,
// trimmed; *exitCode gets its exit code, or -1 when it did not end normally.
QString toolOutput(const QString &program, const QStringList &arguments, int *exitCode = nullptr);

// Runs "xdotool search ARGUMENTS" and returns its standard output, trimmed.
// The search walks the whole window tree and dies of an X error when a window
// it is about to read is destroyed meanwhile (any program's), as if nothing
// matched: such a search is made again.
QString xdotoolSearch(const QStringList &arguments);

// The processes (zombies included) whose parent is the given one.
QList<qint64> childProcesses(qint64 parent);

// Whether a child of the given process is listing the sound devices (the
// main window's own level runs may go on beside it).
bool listingSoundDevices(qint64 parent);

// The ffmpeg child of the given process that encodes the picture, or 0.
qint64 capturingFfmpegOf(qint64 parent);

// Whether the process still runs: it exists and is no zombie.
bool processAlive(qint64 pid);
