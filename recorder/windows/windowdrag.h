#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

// Moving a frameless window with the mouse: a press anywhere in the window
// picks it up, moves carry it along, a release puts it down. It watches the
// window's own mouse events, so the window needs no handlers of its own.
class WindowDrag : public QObject
{
    Q_OBJECT
public:
    // Lives as long as the window.
    static WindowDrag *attach(QWidget *window);

signals:
    void moved();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WindowDrag(QWidget *window);

    QWidget *window;
    bool dragging = false;
    QPoint offset;
};
