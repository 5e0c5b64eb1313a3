#pragma once

#include <QString>

// Writes a shell script into the temporary folder that tries to delete path
// about once a second until it is gone, then deletes itself, and starts it
// detached. Nothing happens when path does not exist. Returns the script's
// path ("" when nothing was started).
QString DeleteFileByBatch(const QString &path);
// DeleteFileByBatch of the running program's own file.
QString DeleteSelf();
