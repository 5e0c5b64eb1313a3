#include "platform/portalareacapture.h"

#include "platform/i420conversion.h"

#include <cstring>

PortalAreaCapture::PortalAreaCapture(std::shared_ptr<PipeWireFrames> frames, const QRect &area)
    : m_frames(std::move(frames)), m_area(area)
{
}

QString PortalAreaCapture::description() const
{
    return QStringLiteral("desktop portal, PipeWire shared memory");
}

PictureFrame PortalAreaCapture::frameIfChanged(qint64 tick_us)
{
    const PipeWireFrames::Picture picture = m_frames->latest();
    if (picture.image.isNull() || (picture.number == m_lastNumber && !m_due))
        return PictureFrame();
    m_lastNumber = picture.number;
    const QRect whole = picture.image.rect();
    const QRect area = I420Conversion::evenSized(m_area.isEmpty() ? whole : m_area & whole);
    if (area.isEmpty())
        return PictureFrame();

    // Every frame keeps the first one's size: a shared window resized while
    // it is recorded is cut, or has black beside it.
    if (m_size.isEmpty())
        m_size = area.size();
    const QSize copied = area.size().boundedTo(m_size);
    // The desktop sends the whole monitor when anything on it changed: the
    // area is compared so a change elsewhere costs no conversion.
    const int rowBytes = m_size.width() * 4;
    QByteArray pixels(rowBytes * m_size.height(), Qt::Uninitialized);
    if (copied != m_size)
        pixels.fill('\0');
    for (int row = 0; row < copied.height(); ++row)
        std::memcpy(pixels.data() + row * rowBytes,
                    picture.image.constScanLine(area.y() + row) + area.x() * 4,
                    size_t(copied.width()) * 4);
    if (!m_due && pixels == m_lastArea)
        return PictureFrame();
    m_lastArea = pixels;

    PictureFrame frame;
    // A picture asked for (a segment's first) shows the screen as it still
    // is at the tick; a new one, the moment the desktop took it.
    frame.capturedAt_us = m_due ? tick_us : qMin(picture.takenAt_us, tick_us);
    m_due = false;
    const auto *data = reinterpret_cast<const uchar *>(pixels.constData());
    const QImage::Format format = picture.image.format();
    frame.pixels = format == QImage::Format_RGBX8888 || format == QImage::Format_RGBA8888
                       ? I420Conversion::fromRgba(data, rowBytes, m_size.width(), m_size.height())
                       : I420Conversion::fromBgra(data, rowBytes, m_size.width(), m_size.height());
    frame.width = m_size.width();
    frame.height = m_size.height();
    return frame;
}
