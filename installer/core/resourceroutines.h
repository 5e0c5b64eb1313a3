#pragma once

#include <QPixmap>
#include <QString>

// Resources are compiled-in Qt resources at ":/<type>/<name>" with type and
// name in lower case (the installer's own use the type "file"); they are
// looked up without regard to case.

bool ResourceExists(const QString &name, const QString &type);
// Deletes path, writes the resource's bytes to it; true when path exists
// afterwards.
bool ExtractResourceToFile(const QString &name, const QString &type, const QString &path);
// The resource's lines (as UTF-8 when utf8 is set, else by the usual
// detection) joined with CR LF, with a trailing CR LF. False when missing.
bool LoadResourceText(const QString &name, const QString &type, bool utf8, QString &text);
// Decodes the resource as PNG into picture; raises InstallerError when the
// resource is missing or not a picture.
void LoadPngResource(QPixmap &picture, const QString &name, const QString &type);
