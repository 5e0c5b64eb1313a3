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
    // When it was taken, on the recording's clock (now_us()).
    qint64 capturedAt_us = 0;

    bool isNull() const { return pixels.isEmpty(); }
    static int byteCount(int width, int height) { return width * height * 3 / 2; }
    // The recording's clock now, in microseconds: the monotonic clock, so a
    // time sync that steps the wall clock neither stretches nor cuts a
    // segment.
    static qint64 now_us();
    // A wall-clock moment (ffmpeg stamps sound input so) on that clock, for
    // a moment close to now.
    static double fromWallClock_s(double wall_s);
};
