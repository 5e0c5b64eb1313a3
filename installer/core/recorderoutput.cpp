#include "core/recorderoutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

RecorderOutput::RecorderOutput(const QString &programName)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                         QLatin1Char('/') + programName;
    m_settings = QDir::cleanPath(data);
    const QSettings config(data + QStringLiteral("/config.ini"), QSettings::IniFormat);
    m_folder = config.value(QStringLiteral("video/output_path")).toString();
    if (m_folder.isEmpty() || !QFileInfo(m_folder).isDir())
        m_folder = data;
    m_folder = QDir::cleanPath(m_folder);
}

QHash<QString, QDateTime> RecorderOutput::videos() const
{
    QHash<QString, QDateTime> found;
    const QFileInfoList files = QDir(m_folder).entryInfoList(
        {QStringLiteral("*.mp4"), QStringLiteral("*.flv")}, QDir::Files);
    for (const QFileInfo &file : files)
        found.insert(file.absoluteFilePath(), file.lastModified());
    return found;
}

QStringList RecorderOutput::savedSince(const QHash<QString, QDateTime> &before) const
{
    QStringList saved;
    const QHash<QString, QDateTime> now = videos();
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        // A different time counts in either direction, not only a later one. Files deleted since
        // are not reported, as only the new listing is walked.
        if (!before.contains(it.key()) || before.value(it.key()) != it.value())
            saved << it.key();
    }
    // QHash keeps no fixed order, so the paths are sorted to make the result repeatable.
    saved.sort();
    return saved;
}

bool RecorderOutput::hasUnsavedSegments() const
{
    return !QDir(m_folder + QStringLiteral("/TVX_TEMP"))
                .entryList({QStringLiteral("*.mp4"), QStringLiteral("*.flv")}, QDir::Files)
                .isEmpty();
}

void RecorderOutput::removeSettings() const
{
    for (const QString &file : {QStringLiteral("config.ini"), QStringLiteral("config.ini.lock")})
        QFile::remove(m_settings + QLatin1Char('/') + file);
    QDir().rmdir(m_settings + QStringLiteral("/log"));
    QDir().rmdir(m_settings);
}
