/*
 * Tells whether an area of the root window has been drawn on since it was last asked. The
 * constructor sets up a damage object and a region to receive its contents; takeEvent() notes that
 * damage exists, and drawnWithin() empties it into the region and compares the rectangles. If
 * setup stops early, m_damage stays XCB_NONE and every area counts as drawn.
 */
#include "platform/x11damage.h"

X11Damage::X11Damage(xcb_connection_t *connection, xcb_window_t root) : m_connection(connection)
{
    const xcb_query_extension_reply_t *extension =
        xcb_get_extension_data(connection, &xcb_damage_id);
    if (!extension || !extension->present || !xfixesReady(connection))
        return;
    // The extension expects the version to be agreed before its other requests.
    const XcbReply<xcb_damage_query_version_reply_t> version(xcb_damage_query_version_reply(
        connection, xcb_damage_query_version(connection, 1, 1), nullptr));
    if (!version)
        return;
    m_notifyEvent = extension->first_event + XCB_DAMAGE_NOTIFY;
    m_parts = xcb_generate_id(connection);
    xcb_xfixes_create_region(connection, m_parts, 0, nullptr);
    // NonEmpty: one event when the damage stops being empty, none for the
    // rest of the drawing until it is subtracted, so a busy screen does not
    // flood the connection.
    m_damage = xcb_generate_id(connection);
    xcb_damage_create(connection, m_damage, root, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
}

X11Damage::~X11Damage()
{
    if (!available())
        return;
    xcb_damage_destroy(m_connection, m_damage);
    xcb_xfixes_destroy_region(m_connection, m_parts);
    // Without the flush the two requests could stay in xcb's output buffer.
    xcb_flush(m_connection);
}

bool X11Damage::takeEvent(const xcb_generic_event_t *event)
{
    if (!available() || (event->response_type & 0x7f) != m_notifyEvent)
        return false;
    m_reported = true;
    return true;
}

bool X11Damage::drawnWithin(const QRect &area)
{
    if (!available())
        return true;
    if (!m_reported)
        return false;
    m_reported = false;
    // Moves all damage into m_parts and leaves the damage empty, which lets the server report the
    // next drawing again.
    xcb_damage_subtract(m_connection, m_damage, XCB_NONE, m_parts);
    const XcbReply<xcb_xfixes_fetch_region_reply_t> region(xcb_xfixes_fetch_region_reply(
        m_connection, xcb_xfixes_fetch_region(m_connection, m_parts), nullptr));
    // The damage is already subtracted and will not be reported again, so an unknown region has to
    // count as drawn.
    if (!region)
        return true;
    const xcb_rectangle_t *rectangles = xcb_xfixes_fetch_region_rectangles(region.get());
    const int count = xcb_xfixes_fetch_region_rectangles_length(region.get());
    // Touching edges do not count: an area 100 wide from x 0 is not met by a rectangle starting at
    // x 100.
    for (int i = 0; i < count; ++i)
        if (area.intersects(
                QRect(rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height)))
            return true;
    return false;
}
