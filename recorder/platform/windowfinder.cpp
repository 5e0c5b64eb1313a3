#include "platform/windowfinder.h"

#include <QX11Info>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>
#include <xcb/xcb.h>

namespace
{

struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

Reply<xcb_query_tree_reply_t> queryTree(xcb_connection_t *connection, xcb_window_t window)
{
    return Reply<xcb_query_tree_reply_t>(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
}

// The ancestor of window that is a child of the root: the window manager's
// frame around it, or the window itself when it is not framed.
xcb_window_t topLevelOf(xcb_connection_t *connection, xcb_window_t window)
{
    while (window != XCB_WINDOW_NONE) {
        const auto tree = queryTree(connection, window);
        if (!tree)
            return XCB_WINDOW_NONE;
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
            return window;
        window = tree->parent;
    }
    return XCB_WINDOW_NONE;
}

struct Child {
    xcb_window_t window;
    QRect outer; // in screen coordinates, border included
    int border;
};

// The topmost child of parent whose outer rectangle holds point, skipping
// the windows in skip, unmapped or unviewable windows and InputOnly windows.
// All requests go out before the first reply is read: one round trip.
std::optional<Child> childAt(xcb_connection_t *connection, xcb_window_t parent,
                             const QPoint &parentOrigin, const QPoint &point,
                             const xcb_window_t (&skip)[2])
{
    const auto tree = queryTree(connection, parent);
    if (!tree)
        return std::nullopt;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<xcb_get_window_attributes_cookie_t> attributeCookies(static_cast<size_t>(count));
    std::vector<xcb_get_geometry_cookie_t> geometryCookies(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        attributeCookies[size_t(i)] = xcb_get_window_attributes(connection, children[i]);
        geometryCookies[size_t(i)] = xcb_get_geometry(connection, children[i]);
    }
    std::optional<Child> found;
    // Children come bottom to top; every reply is read, so none is left
    // waiting in the connection.
    for (int i = count - 1; i >= 0; --i) {
        const Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection, attributeCookies[size_t(i)], nullptr));
        const Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection, geometryCookies[size_t(i)], nullptr));
        if (found || !attributes || !geometry)
            continue;
        if (children[i] == skip[0] || children[i] == skip[1])
            continue;
        if (attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
            continue;
        const int border = geometry->border_width;
        const QRect outer(parentOrigin.x() + geometry->x, parentOrigin.y() + geometry->y,
                          geometry->width + 2 * border, geometry->height + 2 * border);
        if (outer.contains(point))
            found = Child{children[i], outer, border};
    }
    return found;
}

} // namespace

QRect WindowFinder::windowRectAt(const QPoint &screenPos, WId ownWindow)
{
    if (!QX11Info::isPlatformX11())
        return QRect();
    xcb_connection_t *connection = QX11Info::connection();
    const xcb_window_t root = xcb_window_t(QX11Info::appRootWindow());
    const xcb_window_t own = xcb_window_t(ownWindow);
    const xcb_window_t skip[2] = {own, own ? topLevelOf(connection, own)
                                           : xcb_window_t(XCB_WINDOW_NONE)};

    xcb_window_t parent = root;
    QPoint origin(0, 0);
    QRect deepest;
    while (const auto child = childAt(connection, parent, origin, screenPos, skip)) {
        deepest = child->outer;
        parent = child->window;
        origin = child->outer.topLeft() + QPoint(child->border, child->border);
    }
    return deepest;
}

QPoint WindowFinder::pointerPosition()
{
    if (!QX11Info::isPlatformX11())
        return QPoint();
    xcb_connection_t *connection = QX11Info::connection();
    const Reply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(
        connection, xcb_query_pointer(connection, xcb_window_t(QX11Info::appRootWindow())),
        nullptr));
    return pointer ? QPoint(pointer->root_x, pointer->root_y) : QPoint();
}
