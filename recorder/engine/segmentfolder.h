#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The "TVX_TEMP" folder under an output folder, where a recording keeps its
// segments until they are saved as one file, and the rules that read it.
class SegmentFolder
{
public:
    // Written (or touched) in the folder after every saved recording.
    static const QString &markerName();

    static QString path(const QString &outputFolder);
    // The saved file: the first segment's name without the "@" and the one
    // character after it, in the output folder.
    static QString finalPath(const QString &outputFolder, const QString &firstSegment);
    // Recordings whose segments are still there but which never became a
    // file: no saved file by their name and no marker written after them.
    // Each is its segments in recording order; empty segments are left out.
    static QList<QStringList> unfinished(const QString &outputFolder);
};
