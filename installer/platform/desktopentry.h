#pragma once

#include <QString>

// freedesktop desktop entries that start a program.
namespace DesktopEntry
{

// The file's text: Type=Application, Name, Exec with the quoted target,
// Path = the target's folder and, when given, Icon (a file path or theme
// name) and Categories (";"-terminated list), every value escaped as the
// format requires.
QString text(const QString &name, const QString &target, const QString &icon = QString(),
             const QString &categories = QString());
// Writes the entry (executable, as desktops require for launchers) into
// path, creating its folder; false when it cannot be written.
bool write(const QString &path, const QString &name, const QString &target,
           const QString &icon = QString(), const QString &categories = QString());
// The folder the entry at path starts its program in (its Path= value,
// unescaped); "" when there is none or the file cannot be read.
QString startFolder(const QString &path);

} // namespace DesktopEntry
