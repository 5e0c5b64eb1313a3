/*
 * Splits "a=x;b=y=z" into the pairs (a, x) and (b, y=z): the first equals sign divides, later ones
 * stay.
 */
#include "support/soundservers.h"

#include <QStringList>
#include <QtGlobal>

QList<QPair<QString, QString>> testSoundServers()
{
    QList<QPair<QString, QString>> servers;
    const QStringList entries =
        qEnvironmentVariable("MIRELCAP_SOUND_SERVERS").split(';', Qt::SkipEmptyParts);
    for (const QString &entry : entries)
        servers.append({entry.section('=', 0, 0), entry.section('=', 1)});
    return servers;
}
