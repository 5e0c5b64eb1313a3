/*
 * Supplies the values compiled in as macros, letting the environment replace the service address
 * at run time.
 */
#include "core/buildsettings.h"

QString ArchivePassword()
{
    return QStringLiteral(QUORREL_ARCHIVE_PASSWORD);
}

QString ServiceBaseUrl()
{
    QString url = qEnvironmentVariable("QUORREL_SERVICE_URL");
    if (url.isEmpty())
        url = QStringLiteral(QUORREL_SERVICE_URL);
    // A loop, since the value may end in several slashes.
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}
