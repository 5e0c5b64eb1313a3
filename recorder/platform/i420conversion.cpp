/*
 * Converts 32-bit pixels to planar I420 in one packed buffer. Both public converters go through
 * convert(), which relies on even sizes such as evenSized() gives.
 */
#include "platform/i420conversion.h"

#include "engine/pictureframe.h"

#include <libyuv/convert.h>
#include <libyuv/convert_from_argb.h>

namespace
{

using Converter = int (*)(const uint8_t *, int, uint8_t *, int, uint8_t *, int, uint8_t *, int,
                          int, int);

QByteArray convert(Converter converter, const uchar *pixels, int stride, int width, int height)
{
    QByteArray i420(PictureFrame::byteCount(width, height), Qt::Uninitialized);
    auto *y = reinterpret_cast<uint8_t *>(i420.data());
    // The planes follow each other without padding: at 1920x1080, U starts at 2073600 and V at
    // 2592000. An odd width would break this, as libyuv rounds chroma rows up.
    uint8_t *u = y + width * height;
    uint8_t *v = u + (width / 2) * (height / 2);
    converter(pixels, stride, y, width, u, width / 2, v, width / 2, width, height);
    return i420;
}

} // namespace

QRect I420Conversion::evenSized(const QRect &area)
{
    // Clearing the lowest bit rounds down: 1367 becomes 1366, and 1 becomes 0, an empty area.
    return QRect(area.topLeft(), QSize(area.width() & ~1, area.height() & ~1));
}

// libyuv names formats by their 32-bit word, so bytes B, G, R, A are its ARGB.
QByteArray I420Conversion::fromBgra(const uchar *pixels, int stride, int width, int height)
{
    return convert(libyuv::ARGBToI420, pixels, stride, width, height);
}

QByteArray I420Conversion::fromRgba(const uchar *pixels, int stride, int width, int height)
{
    return convert(libyuv::ABGRToI420, pixels, stride, width, height);
}
