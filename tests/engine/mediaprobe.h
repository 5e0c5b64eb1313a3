#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// What ffprobe says about a recorded file.
struct MediaStream {
    QString type; // "video" or "audio"
    QString codec;
    int width = 0;
    int height = 0;
};

struct MediaInfo {
    QString error; // empty when ffprobe read the file
    double duration_s = 0;
    // From the first video frame (sound packet) to the end of the last one.
    double videoSpan_s = 0;
    double soundSpan_s = 0;
    QList<MediaStream> streams;

    int count(const QString &type) const;
    MediaStream first(const QString &type) const;
};

MediaInfo probeMedia(const QString &path);

// One decoded frame as 8-bit grey values, row by row (empty on failure).
QByteArray greyFrame(const QString &path, double at_s, int width, int height);

// The types of an MP4 file's top-level boxes, in order ("ftyp", "moov", ...).
QStringList topLevelBoxes(const QString &path);

// The mean brightness of each frame, read on a steady grid of the given rate
// (frame n is the picture shown at n / rate); empty on failure.
QByteArray frameLumas(const QString &path, const QString &rate);
