#pragma once

#include <QString>

// Always true: there is no older system to refuse.
bool IsVistaOrLater();

// Process id of the first process of this user whose image name (its
// executable's file name) equals imageName without regard to case; 0 if none.
qint64 OpenProcessByName(const QString &imageName);

// Starts the program cmd (a path, no arguments) as the desktop user: when
// the installer runs under sudo it drops to that user first. dir, when not
// empty, is the working folder; show is a wish a desktop program decides on.
// Returns the exit code when wait is set, else the process id; 0 when nothing
// was started.
qint64 RunAsShellUser(const QString &cmd, bool useOwnToken, bool show, bool wait,
                      const QString &dir);
// As RunAsShellUser, keeping the installer's own user.
qint64 RunWithOwnToken(const QString &cmd, bool keepIntegrity, bool show, bool wait,
                       const QString &dir);

// True while a process of this user named imageName (as EndProgramsIn
// compares it) runs from folder.
bool IsProgramRunningIn(const QString &folder, const QString &imageName);

// Ends every process of this user whose image name equals imageName
// (trimmed, without regard to case) and whose executable lies directly in
// folder, as a closed program ends (SIGTERM: a recorder finishes its
// recording), waiting up to graceMs; what is still running then is ended at
// once. Programs of the same name elsewhere are left alone. False if one of
// them could not be ended. It blocks meanwhile: a window runs it in the
// background.
bool EndProgramsIn(const QString &folder, const QString &imageName, int graceMs = 5000);
