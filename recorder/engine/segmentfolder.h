#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The "TVX_TEMP" folder under an output folder, where a recording keeps its
// segments until they are saved as one file, and the rules that read it.
class SegmentFolder
{
public:
    // Made in the folder by the first saved recording; it names the
    // segments of every recording saved since.
    static const QString &markerName();
    // Adds the segments of a recording just saved to the folder's marker.
    static bool markSaved(const QString &segmentFolder, const QStringList &segments);

    static QString path(const QString &outputFolder);
    // The saved file: the first segment's name without the "@" and the one
    // character after it, in the output folder.
    static QString finalPath(const QString &outputFolder, const QString &firstSegment);
    // Recordings whose segments are still there but which never became a
    // file: no saved file by their name, not named in the marker (and, in a
    // folder an older version marked by time alone, not older than that time).
    // Each is its segments in recording order; empty segments are left out.
    static QList<QStringList> unfinished(const QString &outputFolder);
};
