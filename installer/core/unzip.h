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
        Journal, // the caller's journal could not note the next write
    };
    Failure failure = None;
    // The destination path that could not be written, and the system's words.
    QString failedPath;
    QString reason;
    // Files written and folders made (that did not exist before), in order.
    QStringList written;
    QStringList madeFolders;
};

// Told before each folder is made and each file is written (folder says
// which), and again once it is there; a false answer stops the extraction
// before that write.
struct UnzipJournal {
    std::function<bool(const QString &path, bool folder)> begin;
    std::function<bool(const QString &path, bool folder)> done;
};

// Extracts every entry of the zip archive zipPath below destDir, re-creating
// its folders, replacing existing files and keeping stored permissions.
// password opens encrypted entries. onProgress gets the percentage of the
// whole extraction (0 to 100) whenever it changes. An entry that would land
// outside destDir (absolute path, "..") fails the whole archive before
// anything is written. False on any failure; report (when given) tells
// which kind and what was written up to then. journal, when given, hears of
// every write before and after it.
bool UnzipToFolder(const QString &zipPath, const QString &destDir, const QString &password,
                   const std::function<void(int)> &onProgress, UnzipReport *report = nullptr,
                   const UnzipJournal *journal = nullptr);

// The names of the archive's entries as stored ("/" after a folder's name);
// empty when it cannot be read.
QStringList ArchiveEntryNames(const QString &zipPath);
