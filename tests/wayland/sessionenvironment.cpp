/*
 * Loads a session file line by line into this process's own environment, overwriting variables
 * already set there.
 */
#include "wayland/sessionenvironment.h"

#include <QFile>

bool enterSession(const char *variable, const char *desktop, QString *error)
{
    const QString path = qEnvironmentVariable(variable);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("no %1 Wayland session was started for the tests (%2: \"%3\")")
                     .arg(desktop, variable, path);
        return false;
    }
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        // Splits at the first '=' only, so A=b=c sets A to b=c; lines without a name are skipped.
        const int equals = line.indexOf('=');
        if (equals > 0)
            qputenv(line.left(equals).constData(), line.mid(equals + 1));
    }
    return true;
}
