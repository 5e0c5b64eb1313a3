#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// What an extraction did, for the caller's own record and message.
struct UnzipReport {
    enum Failure {
        None,
        Archive, // the archive is damaged, unreadable or has a bad entry
        Write,   // the destination cannot be written (rights, space)
    };
    Failure failure = None;
    // The destination path that could not be written, and the system's words.
    QString failedPath;
    QString reason;
    // Files written and folders made (that did not exist before), in order.
    QStringList written;
    QStringList madeFolders;
};

// Extracts every entry of the zip archive zipPath below destDir, re-creating
// its folders, replacing existing files and keeping stored permissions.
// password opens encrypted entries. onProgress gets the percentage of the
// whole extraction (0 to 100) whenever it changes. An entry that would land
// outside destDir (absolute path, "..") fails the whole archive before
// anything is written. False on any failure; report (when given) tells
// which kind and what was written up to then.
bool UnzipToFolder(const QString &zipPath, const QString &destDir, const QString &password,
                   const std::function<void(int)> &onProgress, UnzipReport *report = nullptr);

// The names of the archive's entries as stored ("/" after a folder's name);
// empty when it cannot be read.
QStringList ArchiveEntryNames(const QString &zipPath);
