#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A kind of file the recorder saves. One row of all() each: a new format is
// one more row there.
struct OutputFormat {
    // As the format box shows it.
    QString name;
    // With its dot, on segments and the saved file alike.
    QString extension;
    // ffmpeg's options for a segment being written, so that a run killed
    // midway leaves a readable file.
    QStringList segmentOptions;
    // ffmpeg's options for the joined, saved file.
    QStringList savedOptions;

    // In the order config.ini numbers them ("video_format").
    static const QList<OutputFormat> &all();
    // The stored number's row; a number out of range gives the first.
    static const OutputFormat &stored(int number);
    // The row of a file by its extension; null for none.
    static const OutputFormat *ofFile(const QString &path);
    // The stored number of this row.
    int number() const;
};
