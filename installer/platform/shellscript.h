#pragma once

#include <QString>

// Pieces of POSIX sh scripts.
namespace ShellScript
{

// text as one sh word in single quotes: nothing inside is expanded or run;
// a single quote becomes '\''.
QString quoted(const QString &text);

} // namespace ShellScript
