#pragma once

#include "platform/xcbsupport.h"

#include <QRect>
#include <xcb/damage.h>

// Where the screen was drawn on, from the X Damage extension, so an area
// nothing was drawn in is not grabbed at all.
class X11Damage
{
public:
    X11Damage(xcb_connection_t *connection, xcb_window_t root);
    ~X11Damage();
    X11Damage(const X11Damage &) = delete;
    X11Damage &operator=(const X11Damage &) = delete;

    bool available() const { return m_damage != XCB_NONE; }
    // True when event reports new drawing.
    bool takeEvent(const xcb_generic_event_t *event);
    // Whether anything inside area was drawn since the last call; always
    // true without Damage.
    bool drawnWithin(const QRect &area);

private:
    xcb_connection_t *m_connection;
    uint8_t m_notifyEvent = 0;
    xcb_damage_damage_t m_damage = XCB_NONE;
    xcb_xfixes_region_t m_parts = XCB_NONE;
    bool m_reported = false;
};
