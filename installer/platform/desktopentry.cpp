/*
 * Composes desktop launcher files, saves them and reads the working folder back. write creates the
 * folder, takes the content from text, commits it through a QSaveFile and makes the file
 * executable. Two layers of escaping apply: quotedExecArgument for the program on the command
 * line, then escapedValue for each value, which startFolder undoes with unescapedValue.
 */
#include "platform/desktopentry.h"
#include "platform/completesave.h"

#include <QDir>
#include <QFileInfo>

namespace
{

// Escapes of the format's string values.
QString escapedValue(const QString &value)
{
    QString out;
    // One pass over the characters keeps the added backslashes from being escaped again. A raw
    // line break would end the value and start a new line of the file.
    for (const QChar c : value) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else
            out += c;
    }
    return out;
}

QString unescapedValue(const QString &value)
{
    QString out;
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash at the very end has nothing to escape and is kept.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        // The escaped character is consumed here, so two backslashes followed by "n" give a
        // backslash and an "n", not a line feed. An unknown escape loses only its backslash.
        const QChar next = value.at(++i);
        out += next == QLatin1Char('n')   ? QChar(QLatin1Char('\n'))
               : next == QLatin1Char('r') ? QChar(QLatin1Char('\r'))
               : next == QLatin1Char('t') ? QChar(QLatin1Char('\t'))
               : next == QLatin1Char('s') ? QChar(QLatin1Char(' '))
                                          : next;
    }
    return out;
}

// One Exec argument in double quotes: '"', '`', '$' and '\' get a backslash,
// and '%' is doubled so that no field code is read into it.
QString quotedExecArgument(const QString &argument)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        // For example 50%$ becomes "50%%\$", quotes included.
        out += c;
        if (c == QLatin1Char('%'))
            out += c;
    }
    return out + QLatin1Char('"');
}

} // namespace

QString DesktopEntry::text(const QString &name, const QString &target, const QString &icon,
                           const QString &categories)
{
    const QString folder = QFileInfo(target).absolutePath();
    // Desktops look the program named first up before they turn "%%" back
    // into "%": a program path holding '%' is reached through env.
    QString exec = quotedExecArgument(target);
    if (target.contains(QLatin1Char('%')))
        exec.prepend(QStringLiteral("env "));
    // The quoted command is escaped once more as a value, so '$' in a path stands as \\$ in the
    // file. The single arg() call fills the markers in one pass; chained calls would take a "%2"
    // inside the name for a marker.
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=%1\n"
                                  "Exec=%2\n"
                                  "Path=%3\n")
                       .arg(escapedValue(name), escapedValue(exec), escapedValue(folder));
    if (!icon.isEmpty())
        text += QStringLiteral("Icon=") + escapedValue(icon) + QLatin1Char('\n');
    if (!categories.isEmpty())
        text += QStringLiteral("Categories=") + escapedValue(categories) + QLatin1Char('\n');
    return text;
}

bool DesktopEntry::write(const QString &path, const QString &name, const QString &target,
                         const QString &icon, const QString &categories)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The result is not tested here because a failed write makes CompleteSave return false.
    file.write(text(name, target, icon, categories).toUtf8());
    if (!CompleteSave(file))
        return false;
    // Set on the final path after the commit: read and execute for everyone, write for the owner
    // only (0755). On failure the result is false although the entry is already in place.
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                           QFile::ExeOther);
}

QString DesktopEntry::startFolder(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString key = QStringLiteral("Path=");
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // The first line that begins with the key wins. Line breaks inside other values were escaped
    // on writing, so a name containing "Path=" on its second line cannot match.
    for (const QString &line : lines) {
        if (line.startsWith(key))
            return unescapedValue(line.mid(key.size()));
    }
    return {};
}
