#include "engine/segmentfolder.h"

#include "engine/outputformat.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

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
// An older version left the marker empty and only touched it after each
// save; the time it had then still says that what was written before it was saved.
const QString kSavedBefore = QStringLiteral("saved before ");

// What the marker says was saved: segment names, and a time before which all was.
struct SavedRecordings {
    QSet<QString> names;
    QDateTime before;
};

SavedRecordings readMarker(const QString &path)
{
    SavedRecordings saved;
    QFile marker(path);
    if (!marker.open(QIODevice::ReadOnly))
        return saved;
    const QByteArray content = marker.readAll();
    if (content.trimmed().isEmpty()) {
        saved.before = QFileInfo(path).lastModified();
        return saved;
    }
    for (const QString &line : QString::fromUtf8(content).split(QLatin1Char('\n'))) {
        const QString entry = line.trimmed();
        if (entry.startsWith(kSavedBefore))
            saved.before = QDateTime::fromString(entry.mid(kSavedBefore.size()), Qt::ISODateWithMs);
        else if (!entry.isEmpty())
            saved.names.insert(entry);
    }
    return saved;
}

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

bool SegmentFolder::markSaved(const QString &segmentFolder, const QStringList &segments)
{
    const QString path = segmentFolder + QLatin1Char('/') + markerName();
    QByteArray lines;
    QFile marker(path);
    const bool existed = marker.exists();
    if (existed && QFileInfo(path).size() == 0)
        lines += (kSavedBefore + QFileInfo(path).lastModified().toString(Qt::ISODateWithMs) +
                  QLatin1Char('\n'))
                     .toUtf8();
    for (const QString &segment : segments)
        lines += (QFileInfo(segment).fileName() + QLatin1Char('\n')).toUtf8();
    if (!marker.open(QIODevice::ReadWrite | QIODevice::Append))
        return false;
    // A marker whose last line has no end (written by hand or by someone
    // else) would swallow the first name into that line.
    if (marker.size() > 0 && marker.seek(marker.size() - 1) && marker.read(1) != "\n")
        lines.prepend('\n');
    return marker.write(lines) == lines.size() && marker.flush();
}

QList<QStringList> SegmentFolder::unfinished(const QString &outputFolder)
{
    const QDir folder(path(outputFolder));
    const SavedRecordings saved = readMarker(folder.filePath(markerName()));

    // A recording's first segment is "@0"; the segments after it were
    // started after each pause, each named by its own start time, so they
    // follow it in time order until the next "@0".
    static const QRegularExpression segmentName(segmentPattern());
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
        if (first || recordings.isEmpty() ||
            !recordings.last().first().fileName().endsWith(match.captured(3)))
            recordings.append(QList<QFileInfo>());
        recordings.last() << file;
    }

    QList<QStringList> found;
    for (const QList<QFileInfo> &segments : qAsConst(recordings)) {
        QStringList paths;
        QDateTime lastWritten;
        bool named = false;
        for (const QFileInfo &segment : segments) {
            paths << segment.filePath();
            named = named || saved.names.contains(segment.fileName());
            if (!lastWritten.isValid() || segment.lastModified() > lastWritten)
                lastWritten = segment.lastModified();
        }
        if (QFileInfo::exists(finalPath(outputFolder, paths.first())))
            continue;
        if (named || (saved.before.isValid() && saved.before >= lastWritten))
            continue;
        found << paths;
    }
    return found;
}
