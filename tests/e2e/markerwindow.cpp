#include "e2e/markerwindow.h"

#include <QPainter>
#include <QTimer>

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
    // Painted now, not at the next pass of the event loop: the moment counts.
    repaint();
}
