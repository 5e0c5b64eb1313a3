#pragma once

#include <QByteArray>
#include <QRect>

// Screen pixels into the encoder's I420 (BT.601, limited range, as ffmpeg's
// own conversion to yuv420p), with libyuv.
namespace I420Conversion
{

// libx264 takes even sizes only.
QRect evenSized(const QRect &area);
// 32-bit pixels stored B, G, R, A/x (X servers, "BGRx" streams).
QByteArray fromBgra(const uchar *pixels, int stride, int width, int height);
// 32-bit pixels stored R, G, B, A/x ("RGBx" streams).
QByteArray fromRgba(const uchar *pixels, int stride, int width, int height);

} // namespace I420Conversion
