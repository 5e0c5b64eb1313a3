#include "e2e/markerwindow.h"

#include <QPainter>
#include <QTimer>
#include <QX11Info>
#include <cstdlib>
#include <xcb/xcb.h>

MarkerWindow::MarkerWindow() : QWidget(nullptr, Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MarkerWindow::flash()
{
    setWhite(true);
    QTimer::singleShot(kFlash_ms, Qt::PreciseTimer, this, [this] { setWhite(false); });
}

void MarkerWindow::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), m_white ? Qt::white : Qt::black);
}

void MarkerWindow::setWhite(bool white)
{
    m_white = white;
    // Painted now, not at the next pass of the event loop, and on the X
    // server once its reply comes: the moment counts.
    repaint();
    xcb_connection_t *connection = QX11Info::connection();
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}
