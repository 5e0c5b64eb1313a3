#pragma once

#include <QString>
#include <functional>

// Extracts every entry of the zip archive zipPath below destDir, re-creating
// its folders, replacing existing files and keeping stored permissions.
// password opens encrypted entries. onProgress gets the percentage of the
// whole extraction (0 to 100) whenever it changes. An entry that would land
// outside destDir (absolute path, "..") fails the whole archive before
// anything is written. False on any failure.
bool UnzipToFolder(const QString &zipPath, const QString &destDir, const QString &password,
                   const std::function<void(int)> &onProgress);
