/*
 * Keeps the pointer's image and place up to date and paints it onto a picture of the area. Events
 * only mark the image as stale; update() fetches it when needed, asks where the pointer is and
 * stores the visible part in m_shown. draw() saves the pixels under that part and blends over
 * them, and restore() copies them back. Both work from m_shown, so update() must not run between
 * them.
 */
#include "platform/x11cursor.h"

#include <algorithm>
#include <cstring>

namespace
{

// Premultiplied "over", channel by channel; BGRA bytes are 0xAARRGGBB words.
uint32_t over(uint32_t source, uint32_t target)
{
    const uint32_t alpha = source >> 24;
    uint32_t blended = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t top = (source >> shift) & 0xff;
        const uint32_t below = (target >> shift) & 0xff;
        // Adding 127 rounds the division to the nearest value, and the cap keeps a sum over 255
        // from spilling into the next channel. Half-transparent red 0x80800000 over white
        // 0xffffffff gives 128 + 127 = 255 for red and 127 for green and blue: 0xffff7f7f.
        blended |= std::min<uint32_t>(255, top + (below * (255 - alpha) + 127) / 255) << shift;
    }
    return blended;
}

// The picture's pixel at a point of the screen inside the area.
uint32_t *pixelAt(uchar *picture, int stride, const QRect &area, const QPoint &at)
{
    // The row offset is in bytes and added before the cast, the column offset in pixels and added
    // after it.
    return reinterpret_cast<uint32_t *>(picture + (at.y() - area.y()) * stride) +
           (at.x() - area.x());
}

} // namespace

X11Cursor::X11Cursor(xcb_connection_t *connection, xcb_window_t root, const QRect &area)
    : m_connection(connection), m_root(root), m_area(area)
{
    if (!xfixesReady(connection))
        return;
    m_available = true;
    m_notifyEvent =
        xcb_get_extension_data(connection, &xcb_xfixes_id)->first_event + XCB_XFIXES_CURSOR_NOTIFY;
    xcb_xfixes_select_cursor_input(connection, root, XCB_XFIXES_CURSOR_NOTIFY_MASK_DISPLAY_CURSOR);
}

bool X11Cursor::takeEvent(const xcb_generic_event_t *event)
{
    // The top bit of response_type marks events sent by another client, so it is masked off before
    // comparing.
    if (!m_available || (event->response_type & 0x7f) != m_notifyEvent)
        return false;
    m_imageStale = true;
    return true;
}

bool X11Cursor::update()
{
    if (!m_available)
        return false;
    // Kept before readImage() clears the flag, so a new shape counts as a change even where the
    // pointer stands still.
    const bool reshaped = m_imageStale;
    if (m_imageStale)
        readImage();
    const XcbReply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr));
    QRect shown;
    if (pointer && pointer->same_screen) {
        m_imageOrigin = QPoint(pointer->root_x, pointer->root_y) - m_hotSpot;
        // The hot spot is the image's point that sits on the pointer position, so the image begins
        // that far up and left of it. Off this screen, or without a reply, shown stays empty.
        shown = QRect(m_imageOrigin, m_size) & m_area;
    }
    const bool changed = shown != m_shown || (reshaped && !shown.isEmpty());
    m_shown = shown;
    return changed;
}

void X11Cursor::readImage()
{
    // Cleared before the request, so a failed read is not repeated every tick: the size becomes
    // empty and no pointer shows until the next image event.
    m_imageStale = false;
    const XcbReply<xcb_xfixes_get_cursor_image_reply_t> cursor(xcb_xfixes_get_cursor_image_reply(
        m_connection, xcb_xfixes_get_cursor_image(m_connection), nullptr));
    if (!cursor) {
        m_size = QSize();
        return;
    }
    const uint32_t *pixels = xcb_xfixes_get_cursor_image_cursor_image(cursor.get());
    m_image.assign(pixels, pixels + size_t(cursor->width) * cursor->height);
    m_size = QSize(cursor->width, cursor->height);
    m_hotSpot = QPoint(cursor->xhot, cursor->yhot);
}

void X11Cursor::draw(uchar *picture, int stride)
{
    const auto width = size_t(m_shown.width());
    m_covered.resize(width * size_t(m_shown.height()));
    for (int y = 0; y < m_shown.height(); ++y) {
        const QPoint start = m_shown.topLeft() + QPoint(0, y);
        uint32_t *target = pixelAt(picture, stride, m_area, start);
        // Saved before blending, which overwrites the target in place.
        std::memcpy(&m_covered[size_t(y) * width], target, width * sizeof(uint32_t));
        // The visible part may begin inside the image. With the image at 6,6 and the area at 8,8
        // it starts at 2,2 in the image, which is index 2 * 24 + 2 = 50 for an image 24 wide.
        const QPoint inImage = start - m_imageOrigin;
        const uint32_t *source =
            &m_image[size_t(inImage.y()) * size_t(m_size.width()) + size_t(inImage.x())];
        std::transform(source, source + width, target, target, over);
    }
}

void X11Cursor::restore(uchar *picture, int stride) const
{
    const auto width = size_t(m_shown.width());
    for (int y = 0; y < m_shown.height(); ++y)
        std::memcpy(pixelAt(picture, stride, m_area, m_shown.topLeft() + QPoint(0, y)),
                    &m_covered[size_t(y) * width], width * sizeof(uint32_t));
}
