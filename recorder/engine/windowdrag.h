#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

// Moving a frameless window with the mouse: a press anywhere in the window
// picks it up, moves carry it along, a release puts it down.
class WindowDrag
{
public:
    void press(const QWidget *window, const QMouseEvent *event);
    void move(QWidget *window, const QMouseEvent *event) const;
    void release() { dragging = false; }

private:
    bool dragging = false;
    QPoint offset;
};
