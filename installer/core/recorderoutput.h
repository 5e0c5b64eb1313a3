#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

// The folder the installed recorder saves its videos in, as its own settings
// name it (the recorder keeps them in the user's data folder under its
// program name), and what lies there: enough to tell the user where the
// recording of a recorder the installer ended was saved.
class RecorderOutput
{
public:
    explicit RecorderOutput(const QString &programName);

    QString folder() const { return m_folder; }
    // The videos in the folder now, each with its last change.
    QHash<QString, QDateTime> videos() const;
    // Videos that are new or changed since before (a videos() result).
    QStringList savedSince(const QHash<QString, QDateTime> &before) const;
    // Segments of a recording that could not be joined: the recorder offers
    // them at its next start.
    bool hasUnsavedSegments() const;

private:
    QString m_folder;
};
