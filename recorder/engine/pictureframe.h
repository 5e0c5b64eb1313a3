#pragma once

#include <QByteArray>
#include <QtGlobal>

// One picture of the recorded area as the encoder takes it: I420 (the Y
// plane, then U and V at half the width and height, rows packed), even-sized.
// The pixels are shared, so handing a frame on or repeating it copies nothing.
struct PictureFrame {
    QByteArray pixels;
    int width = 0;
    int height = 0;
    // When it was taken, in wall-clock microseconds: the clock ffmpeg stamps
    // sound input with, so picture and sound line up by their times.
    qint64 capturedAt_us = 0;

    bool isNull() const { return pixels.isEmpty(); }
    static int byteCount(int width, int height) { return width * height * 3 / 2; }
    // The wall clock now, in microseconds.
    static qint64 now_us();
};
