/*
 * Reads the file in one go, and a null string stands for a failed open.
 */
#include "windows/stylesheet.h"

#include <QFile>

QString styleSheetResource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.readAll());
}
