/*
 * Hands resources compiled into the program on as a file, as text or as a picture. The functions
 * share resourcePath, so they agree on how a name and type lead to a resource.
 */
#include "core/resourceroutines.h"
#include "core/fileroutines.h"
#include "core/installererror.h"
#include "platform/completesave.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace
{

QString resourcePath(const QString &name, const QString &type)
{
    // For example, name "Setup.PNG" with type "FILE" becomes ":/file/setup.png".
    return QStringLiteral(":/%1/%2").arg(type.toLower(), name.toLower());
}

} // namespace

bool ResourceExists(const QString &name, const QString &type)
{
    return QFileInfo(resourcePath(name, type)).isFile();
}

bool ExtractResourceToFile(const QString &name, const QString &type, const QString &path)
{
    ForceDeleteFile(path);
    QFile resource(resourcePath(name, type));
    if (!resource.open(QIODevice::ReadOnly))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    char buffer[64 * 1024];
    qint64 n = 0;
    while ((n = resource.read(buffer, sizeof buffer)) > 0) {
        if (file.write(buffer, n) != n)
            return false;
    }
    // The loop ends with n at 0 when the resource is used up and at -1 after a read error, so a
    // partly read resource is not saved; QSaveFile then discards its temporary file.
    return n == 0 && CompleteSave(file) && QFileInfo::exists(path);
}

bool LoadResourceText(const QString &name, const QString &type, bool utf8, QString &text)
{
    QFile resource(resourcePath(name, type));
    if (!resource.open(QIODevice::ReadOnly))
        return false;
    QTextStream in(&resource);
    if (utf8)
        in.setCodec("UTF-8");
    text.clear();
    // readLine drops the line's own ending, so LF and CR LF input both come out with CR LF. An
    // empty resource gives an empty text and still returns true.
    while (!in.atEnd())
        text += in.readLine() + QStringLiteral("\r\n");
    return true;
}

void LoadPngResource(QPixmap &picture, const QString &name, const QString &type)
{
    if (!picture.load(resourcePath(name, type), "PNG"))
        throw InstallerError(QStringLiteral("Resource %1 not found").arg(name));
}
