#pragma once

#include <QString>
#include <QStringList>

// One ffmpeg command: a program and its arguments, never re-split from a
// single string, so no text inside an argument can change the boundaries.
struct FFmpegCommand {
    QString program;
    QStringList arguments;

    // ffmpeg from the recorder's own folder when it has one, else from PATH.
    static QString ffmpegProgram();
    static FFmpegCommand ffmpeg(const QStringList &arguments);

    // One line for logs and tests: arguments joined by blanks, quoted where
    // they hold blanks or quotes.
    QString printable() const;
};
