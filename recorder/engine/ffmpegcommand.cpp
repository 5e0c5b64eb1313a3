/*
 * Pairs the program to run with its argument list and can render the pair as one readable line. A
 * copy of ffmpeg in the application's folder wins only if it is an executable file.
 */
#include "engine/ffmpegcommand.h"

#include <QCoreApplication>
#include <QFileInfo>

QString FFmpegCommand::ffmpegProgram()
{
    const QFileInfo beside(QCoreApplication::applicationDirPath() + QStringLiteral("/ffmpeg"));
    if (beside.isFile() && beside.isExecutable())
        return beside.filePath();
    return QStringLiteral("ffmpeg");
}

FFmpegCommand FFmpegCommand::ffmpeg(const QStringList &arguments)
{
    return {ffmpegProgram(), arguments};
}

namespace
{

QString quoted(const QString &argument)
{
    if (!argument.isEmpty() && !argument.contains(QLatin1Char(' ')) &&
        !argument.contains(QLatin1Char('"')) && !argument.contains(QLatin1Char('\'')))
        return argument;
    QString escaped = argument;
    // Backslashes are doubled first; otherwise those added before double quotes would be doubled
    // too. So a"b becomes "a\"b", and an empty argument shows as "".
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

QString FFmpegCommand::printable() const
{
    QStringList parts{quoted(program)};
    for (const QString &argument : arguments)
        parts << quoted(argument);
    return parts.join(QLatin1Char(' '));
}
