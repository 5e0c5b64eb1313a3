#pragma once

#include <QString>

// freedesktop desktop entries that start a program.
namespace DesktopEntry
{

// The file's text: Type=Application, Name, Exec with the quoted target and
// Path = the target's folder, every value escaped as the format requires.
QString text(const QString &name, const QString &target);
// Writes the entry (executable, as desktops require for launchers) into
// path, creating its folder; false when it cannot be written.
bool write(const QString &path, const QString &name, const QString &target);

} // namespace DesktopEntry
