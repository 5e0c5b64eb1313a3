#pragma once

#include <QString>
#include <QStringList>

// Writes a shell script into the temporary folder that tries to delete path
// about once a second until it is gone, then deletes itself, and starts it
// detached; once the file is gone it deletes filesAfter, then removes the
// folder treeAfter with all it holds, then each of emptyFoldersAfter that is
// empty, in order. Nothing happens when path does not exist. Returns the
// script's path ("" when nothing was started).
QString DeleteFileByBatch(const QString &path, const QStringList &emptyFoldersAfter = {},
                          const QString &treeAfter = {}, const QStringList &filesAfter = {});
// DeleteFileByBatch of the running program's own file.
QString DeleteSelf(const QStringList &emptyFoldersAfter = {}, const QStringList &filesAfter = {});
