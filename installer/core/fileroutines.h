#pragma once

#include <QString>
#include <QStringList>

// The running program's file: under the one-file launcher, the file the
// launcher was started as (not the unpacked program it runs).
QString GetExePath();
// Folder of the running program, with a trailing separator.
QString GetExeDir();
// File name of the running program, without folder.
QString GetExeFileName();
// The temporary folder, with a trailing separator.
QString GetTempDir();
// The user's application-data folders (named, not created), without a
// trailing separator: the roaming one is the configuration folder
// (~/.config), the local one the data folder (~/.local/share). Raise
// InstallerError("Error get getSysAppDataDir") when there is none.
QString GetAppDataDir();
QString GetLocalAppDataDir();

// Makes the file writable, then deletes it; false for a folder or when the
// file stays.
bool ForceDeleteFile(const QString &path);
// Copies src over dst (replacing it); false when dst is not a copy of src.
bool CopyFileOverwrite(const QString &src, const QString &dst);
// Deletes everything inside dir except entries whose name begins with ".",
// keeps dir; false if any entry could not be deleted.
bool ClearFolder(const QString &dir);
// False if dir does not exist; else DeleteTree(dir), then removes dir itself;
// returns the result of DeleteTree.
bool RemoveTree(const QString &dir);
// Deletes everything below dir (dot entries included); removes dir itself
// only when it was empty. False only when dir cannot be listed.
bool DeleteTree(const QString &dir);
// path absolute and cleaned, with every link on the way resolved: the
// deepest part that exists is taken as the system finds it, the rest is
// appended. Two spellings of one place (through a linked folder) give the
// same text.
QString ResolvedPath(const QString &path);
// child is folder itself or lies below it, links resolved on both sides.
bool IsSameOrInside(const QString &child, const QString &folder);
// Why a file of neededBytes cannot be written into folder, in the user's
// words: the place is a file, the disk is read-only, full or out of file
// entries, or the user may not write there; fallback when none of these
// holds.
QString WriteProblem(const QString &folder, qint64 neededBytes, const QString &fallback);
// Space available to this user on the volume holding path, in whole MiB;
// false when the volume cannot be queried.
bool GetDiskFreeMB(const QString &path, qint64 &mb);
