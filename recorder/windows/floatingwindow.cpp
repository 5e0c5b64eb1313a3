#include "windows/floatingwindow.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QX11Info>
#include <QtPlatformHeaders/QXcbWindowFunctions>

#include <xcb/xcb.h>

namespace
{

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return value;
}

} // namespace

void FloatingWindow::apply(QWidget *window, Qt::WindowFlags flags)
{
    if (!QX11Info::isPlatformX11()) {
        window->setWindowFlags(Qt::Tool | flags);
        return;
    }
    // Qt makes every tool window its program's group's, so the window is an
    // ordinary one that says what a tool window says.
    window->setWindowFlags(Qt::Window | flags);
    window->winId();
    QWindow *handle = window->windowHandle();
    QXcbWindowFunctions::setWmWindowType(handle, QXcbWindowFunctions::Utility);
    // Qt keeps these states when it shows the window (it adds its own).
    xcb_connection_t *connection = QX11Info::connection();
    const xcb_atom_t states[] = {atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                 atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(handle->winId()),
                        atom(connection, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 2, states);
    xcb_flush(connection);
}
