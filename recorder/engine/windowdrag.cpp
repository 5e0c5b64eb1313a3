/*
 * Keeps the pointer's distance from the window's corner as it was at the press; without one, moves
 * do nothing.
 */
#include "engine/windowdrag.h"

#include <QMouseEvent>
#include <QWidget>

void WindowDrag::press(const QWidget *window, const QMouseEvent *event)
{
    offset = event->globalPos() - window->pos();
    dragging = true;
}

void WindowDrag::move(QWidget *window, const QMouseEvent *event) const
{
    if (dragging)
        window->move(event->globalPos() - offset);
}
