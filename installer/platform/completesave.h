#pragma once

#include <QSaveFile>

// Commits a QSaveFile only when every byte reached the disk. The last
// buffered bytes are written by commit(), whose own check misses a failure
// there (a full disk then leaves a short or empty file in place of the old
// one): they are flushed first, and any failure keeps the old file.
inline bool CompleteSave(QSaveFile &file)
{
    if (!file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
