#include "engine/segmentfolder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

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

QList<QStringList> SegmentFolder::unfinished(const QString &outputFolder)
{
    const QDir folder(path(outputFolder));
    const QFileInfo marker(folder.filePath(markerName()));
    const QDateTime savedAt = marker.exists() ? marker.lastModified() : QDateTime();

    // Segments of one recording share the name before "@" and the extension.
    static const QRegularExpression segmentName(QStringLiteral("^(.*)@(\\d+)(\\.(?:mp4|flv))$"));
    QMap<QString, QMap<int, QFileInfo>> recordings;
    for (const QFileInfo &file : folder.entryInfoList(QDir::Files)) {
        const QRegularExpressionMatch match = segmentName.match(file.fileName());
        if (match.hasMatch() && file.size() > 0)
            recordings[match.captured(1) + match.captured(3)].insert(match.captured(2).toInt(),
                                                                     file);
    }

    QList<QStringList> found;
    for (const QMap<int, QFileInfo> &segments : qAsConst(recordings)) {
        QStringList paths;
        QDateTime lastWritten;
        for (const QFileInfo &segment : segments) {
            paths << segment.filePath();
            if (!lastWritten.isValid() || segment.lastModified() > lastWritten)
                lastWritten = segment.lastModified();
        }
        if (QFileInfo::exists(finalPath(outputFolder, paths.first())))
            continue;
        if (savedAt.isValid() && savedAt >= lastWritten)
            continue;
        found << paths;
    }
    return found;
}
