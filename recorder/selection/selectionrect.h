#pragma once

#include <QPixmap>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QWidget>

// The chosen area on the overlay: the undimmed desktop inside a blue outline
// with eight red handles. Dragging inside moves it, dragging an edge or corner
// zone resizes it, a double click confirms it.
class SelectionRect : public QWidget
{
    Q_OBJECT
public:
    enum Region {
        Upper,
        Lower,
        Left,
        Right,
        LeftUpper,
        LeftLower,
        RightLower,
        RightUpper,
        None,
    };
    Q_ENUM(Region)

    SelectionRect(const QPixmap &originScreen, const QPoint &origin, QWidget *parent);
    ~SelectionRect() override;

    // The zone at a point in the parent's coordinates; also sets the cursor
    // that zone stands for. None (cursor untouched) while hidden.
    Region regionAt(const QPoint &point);
    // Shown on the overlay (it is hidden while a window is still to be picked).
    bool isShown() const { return shown; }

signals:
    void sizeChange(int width, int height);
    void postionChange(int x, int y);
    void doubleClick();
    // The user confirmed the rectangle (overlay coordinates); the overlay closes next.
    void confirmed(QRect rect);

public slots:
    // The rectangle spanned by the fixed corner and (x, y): the fixed corner's
    // pixel lies inside, the pixel at (x, y) just outside.
    void onMouseChange(int x, int y);
    void onSaveScreen();

protected slots:
    void quitScreenshot();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void resizeFrom(const QPoint &point);

    const int handleWidth = 6;
    Region direction = None;
    QPoint originPoint;
    bool isPressed = false;
    QPoint movePos;
    QPolygon markers;
    QPixmap originScreen;
    QRect currentRect;
    bool shown = false;
};
