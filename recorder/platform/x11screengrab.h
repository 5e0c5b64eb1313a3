#pragma once

#include "platform/xcbsupport.h"

#include <QRect>
#include <QtGlobal>
#include <memory>

class SharedSegment;

// Takes pictures of one area of the root window as BGRA rows (4 bytes a
// pixel, rows packed): through a shared memory segment the server writes
// into when it offers one, else as plain GetImage replies (a remote display,
// a server without MIT-SHM).
class X11ScreenGrab
{
public:
    // area must lie on the screen.
    X11ScreenGrab(xcb_connection_t *connection, xcb_window_t root, const QRect &area);
    ~X11ScreenGrab();

    // Whether the screen's pixels read as BGRA bytes, the only layout taken.
    static bool readsAsBgra(xcb_connection_t *connection, const xcb_screen_t *screen);

    bool sharedMemory() const { return m_segment != nullptr; }
    // Takes a picture of the area; false when the server gave none, the
    // last picture then stays.
    bool grab();
    // The last picture taken (null before the first). Writable; nothing
    // else touches it until the next successful grab.
    uchar *pixels() const { return m_pixels; }
    int stride() const { return m_area.width() * 4; }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    QRect m_area;
    std::unique_ptr<SharedSegment> m_segment;
    XcbReply<xcb_get_image_reply_t> m_image;
    uchar *m_pixels = nullptr;
};
