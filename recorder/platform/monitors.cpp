/*
 * Asks the X server, through RandR 1.5, for the rectangles of its monitors. The plain list()
 * borrows Qt's connection and passes it to the other one. A missing extension, an older version or
 * a failed request gives an empty list.
 */
#include "platform/monitors.h"

#include "platform/xcbsupport.h"

#include <QX11Info>
#include <xcb/randr.h>

QList<QRect> Monitors::list()
{
    if (!QX11Info::isPlatformX11())
        return {};
    return list(QX11Info::connection(), xcb_window_t(QX11Info::appRootWindow()));
}

QList<QRect> Monitors::list(xcb_connection_t *connection, xcb_window_t root)
{
    QList<QRect> monitors;
    // This reply belongs to xcb's own cache and must not be freed, unlike those held in XcbReply.
    const xcb_query_extension_reply_t *randr = xcb_get_extension_data(connection, &xcb_randr_id);
    if (!randr || !randr->present)
        return monitors;
    // Monitors came with version 1.5; the request must name the version
    // this client speaks before the server answers it.
    const XcbReply<xcb_randr_query_version_reply_t> version(xcb_randr_query_version_reply(
        connection, xcb_randr_query_version(connection, 1, 5), nullptr));
    if (!version || (version->major_version == 1 && version->minor_version < 5))
        return monitors;
    // The 1 asks for active monitors only.
    const XcbReply<xcb_randr_get_monitors_reply_t> reply(xcb_randr_get_monitors_reply(
        connection, xcb_randr_get_monitors(connection, root, 1), nullptr));
    if (!reply)
        return monitors;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
         xcb_randr_monitor_info_next(&it))
        monitors << QRect(it.data->x, it.data->y, it.data->width, it.data->height);
    return monitors;
}
