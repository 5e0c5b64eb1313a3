#pragma once

#include <QString>
#include <QStringList>

// Starts programs for the installer.
namespace ProgramStarter
{

enum class User {
    Own,         // the installer's own user
    DesktopUser, // the user who ran sudo, when the installer runs under sudo
};

// Starts program with arguments (each one argument, never re-split) in dir
// (the current folder when empty), detached: it outlives the installer and
// leaves no zombie. Returns its process id, 0 when it could not be started.
qint64 startDetached(const QString &program, const QStringList &arguments, const QString &dir,
                     User user);
// Starts program and waits for its end without limit. Returns its exit code;
// ok is false when it could not be started or did not exit normally.
int runAndWait(const QString &program, const QStringList &arguments, const QString &dir, User user,
               bool *ok);

} // namespace ProgramStarter
