#pragma once

#include <QMouseEvent>
#include <QWidget>

// Moves a frameless window with the mouse: a press anywhere on it holds the
// grip, moves carry the window along, a release lets go.
class WindowDragger
{
public:
    void press(const QMouseEvent *event)
    {
        dragOffset = event->pos();
        dragging = true;
    }
    void move(QWidget *window, const QMouseEvent *event) const
    {
        if (dragging)
            window->move(event->globalPos() - dragOffset);
    }
    void release() { dragging = false; }

private:
    bool dragging = false;
    QPoint dragOffset;
};
