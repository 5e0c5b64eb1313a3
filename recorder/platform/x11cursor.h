#pragma once

#include "platform/xcbsupport.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QtGlobal>
#include <vector>

// The pointer as the screen shows it, for pictures the server hands out
// without it: its image from XFixes, its place from the server, blended onto
// a picture of an area. The pixels it covers are kept, so the picture can
// be put back clean and the pointer does not smear when it moves.
class X11Cursor
{
public:
    // Asks the server to report changes of the pointer's image. Without
    // XFixes no pointer is drawn.
    X11Cursor(xcb_connection_t *connection, xcb_window_t root, const QRect &area);

    // True when event reports a new pointer image (read at the next update()).
    bool takeEvent(const xcb_generic_event_t *event);
    // Reads where the pointer is, and its image when it changed. True when
    // the pointer as it shows inside the area differs from the last update.
    bool update();
    // Blends the pointer onto picture (BGRA rows of the area, stride bytes
    // apart); restore() puts the covered pixels back.
    void draw(uchar *picture, int stride);
    void restore(uchar *picture, int stride) const;

private:
    void readImage();

    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    QRect m_area;
    uint8_t m_notifyEvent = 0;
    bool m_available = false;
    bool m_imageStale = true;
    std::vector<uint32_t> m_image; // premultiplied ARGB, as XFixes gives it
    QSize m_size;
    QPoint m_hotSpot;
    QPoint m_imageOrigin; // in screen coordinates, as everything below
    QRect m_shown;        // the part of the image inside the area
    std::vector<uint32_t> m_covered;
};
