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
    // The folder the recorder keeps its settings in.
    QString settingsFolder() const { return m_settings; }
    // Removes the recorder's own files from its settings folder (its
    // settings and its empty log folder), and the folder once it is empty:
    // the recordings saved there, and anything else, stay.
    void removeSettings() const;
    // The videos in the folder now, each with its last change.
    QHash<QString, QDateTime> videos() const;
    // Videos that are new or changed since before (a videos() result).
    QStringList savedSince(const QHash<QString, QDateTime> &before) const;
    // Segments of a recording that could not be joined: the recorder offers
    // them at its next start.
    bool hasUnsavedSegments() const;

private:
    QString m_folder;
    QString m_settings;
};
