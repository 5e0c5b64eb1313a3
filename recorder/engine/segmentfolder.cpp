/*
 * Finds recordings still lying as segments in the temporary folder and works out the saved file
 * each would have. unfinished() matches the file names, sorts them by a composed key, cuts the
 * sorted row into recordings, then drops those already saved. The disk is only read here.
 */
#include "engine/segmentfolder.h"

#include "engine/outputformat.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

// Not translated: a folder marked in one language is known in another.
const QString &SegmentFolder::markerName()
{
    static const QString name = QStringLiteral("_Tavrix录屏临时文件夹，录制完成后可以删除.txt");
    return name;
}

QString SegmentFolder::path(const QString &outputFolder)
{
    return outputFolder + QStringLiteral("/TVX_TEMP");
}

QString SegmentFolder::finalPath(const QString &outputFolder, const QString &firstSegment)
{
    QString name = QFileInfo(firstSegment).fileName();
    const int at = name.lastIndexOf(QLatin1Char('@'));
    if (at >= 0)
        name.remove(at, 2);
    return outputFolder + QLatin1Char('/') + name;
}

namespace
{
// "<name>@<number><extension>", for every extension the recorder saves.
QString segmentPattern()
{
    QStringList extensions;
    for (const OutputFormat &format : OutputFormat::all())
        extensions << QRegularExpression::escape(format.extension);
    // unfinished() relies on the three groups: name, number, extension. The extension must follow
    // the digits directly and end the name, which keeps out timing and sound companions.
    return QStringLiteral("^(.*)@(\\d+)(%1)$").arg(extensions.join(QLatin1Char('|')));
}
} // namespace

QList<QStringList> SegmentFolder::unfinished(const QString &outputFolder)
{
    const QDir folder(path(outputFolder));
    const QFileInfo marker(folder.filePath(markerName()));
    const QDateTime savedAt = marker.exists() ? marker.lastModified() : QDateTime();

    // A recording's first segment is "@0"; the segments after it were
    // started after each pause, each named by its own start time, so they
    // follow it in time order until the next "@0".
    static const QRegularExpression segmentName(segmentPattern());
    // The map sorts by text, so the number is padded: 2 becomes "000002" and comes before
    // "000010". The extension leads, keeping each format's files together.
    QMap<QString, QFileInfo> ordered; // by format, start time, then number
    for (const QFileInfo &file : folder.entryInfoList(QDir::Files)) {
        const QRegularExpressionMatch match = segmentName.match(file.fileName());
        if (match.hasMatch() && file.size() > 0)
            ordered.insert(QStringLiteral("%1 %2 %3")
                               .arg(match.captured(3), match.captured(1))
                               .arg(match.captured(2).toInt(), 6, 10, QLatin1Char('0')),
                           file);
    }
    QList<QList<QFileInfo>> recordings;
    for (const QFileInfo &file : qAsConst(ordered)) {
        const QRegularExpressionMatch match = segmentName.match(file.fileName());
        const bool first = match.captured(2).toInt() == 0;
        // A change of format also opens a recording, so segments whose "@0" is gone do not join
        // one of another format.
        if (first || recordings.isEmpty() ||
            !recordings.last().first().fileName().endsWith(match.captured(3)))
            recordings.append(QList<QFileInfo>());
        recordings.last() << file;
    }

    QList<QStringList> found;
    for (const QList<QFileInfo> &segments : qAsConst(recordings)) {
        QStringList paths;
        QDateTime lastWritten;
        for (const QFileInfo &segment : segments) {
            paths << segment.filePath();
            if (!lastWritten.isValid() || segment.lastModified() > lastWritten)
                lastWritten = segment.lastModified();
        }
        if (QFileInfo::exists(finalPath(outputFolder, paths.first())))
            continue;
        // Without a marker savedAt is invalid and the recording stays listed; a marker exactly as
        // old as the last write counts as saved.
        if (savedAt.isValid() && savedAt >= lastWritten)
            continue;
        found << paths;
    }
    return found;
}
