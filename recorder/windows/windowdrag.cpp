/*
 * Filters the window's events and moves the window by the pointer's position on the screen.
 */
#include "windows/windowdrag.h"

#include <QMouseEvent>
#include <QWidget>

WindowDrag *WindowDrag::attach(QWidget *window)
{
    return new WindowDrag(window);
}

WindowDrag::WindowDrag(QWidget *window) : QObject(window), window(window)
{
    window->installEventFilter(this);
}

bool WindowDrag::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != window)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // The grip stays constant: pressing at (350, 220) with the window at (300, 200) gives (50,
        // 20), and moving to (400, 260) puts the window at (350, 240).
        offset = mouse->globalPos() - window->pos();
        dragging = true;
        break;
    case QEvent::MouseMove:
        // Moves without a press are ignored.
        if (dragging) {
            window->move(mouse->globalPos() - offset);
            emit moved();
        }
        break;
    case QEvent::MouseButtonRelease:
        dragging = false;
        break;
    default:
        break;
    }
    return false; // the window sees its mouse as before
}
