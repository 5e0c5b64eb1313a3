/*
 * Spans, moves and confirms the selected area as a child widget whose geometry is itself the
 * selection. Resizing goes through onMouseChange(), which stretches the rectangle between
 * originPoint and the cursor; hovering sets originPoint and direction beforehand, so a press only
 * has to start the drag. Move and resize events copy the geometry into currentRect, which painting
 * and confirming read. A double click runs through onSaveScreen() to confirmed(), then closes this
 * widget and its parent.
 */
#include "selection/selectionrect.h"

#include "selection/selectionoverlay.h"

#include <QMouseEvent>
#include <QPainter>

SelectionRect::SelectionRect(const QPixmap &originScreen, const QPoint &origin, QWidget *parent)
    : QWidget(parent), originPoint(origin), originScreen(originScreen)
{
    connect(this, &SelectionRect::doubleClick, this, &SelectionRect::onSaveScreen);
    // Without tracking, move events come only while a button is held, and the hover branch of
    // mouseMoveEvent() could not pick a zone before the press.
    setMouseTracking(true);
    // Start as a point at the press, so the first show does not flash the
    // default geometry.
    setGeometry(QRect(origin, QSize(0, 0)));
    hide();
}

SelectionRect::~SelectionRect() = default;

SelectionRect::Region SelectionRect::regionAt(const QPoint &point)
{
    if (!shown)
        return None;
    const QPoint tl = geometry().topLeft();
    const QPoint br = geometry().bottomRight();
    const int p = handleWidth;
    const int x = point.x();
    const int y = point.y();
    // QRect's right and bottom are the last pixels inside, so each band is 7 pixels wide: at x =
    // 100 with width 50, the left zone is 100 to 106 and the right zone 143 to 149.
    const bool nearLeft = tl.x() <= x && x <= tl.x() + p;
    const bool nearRight = br.x() - p <= x && x <= br.x();
    const bool nearTop = tl.y() <= y && y <= tl.y() + p;
    const bool nearBottom = br.y() - p <= y && y <= br.y();

    // First match wins: in a rectangle at most 2 * handleWidth + 1 pixels
    // wide or high the opposite zones overlap.
    struct Zone {
        bool hit;
        Region region;
        Qt::CursorShape cursor;
    };
    const Zone zones[] = {
        {nearLeft && nearTop, LeftUpper, Qt::SizeFDiagCursor},
        {nearRight && nearBottom, RightLower, Qt::SizeFDiagCursor},
        {nearLeft && nearBottom, LeftLower, Qt::SizeBDiagCursor},
        {nearRight && nearTop, RightUpper, Qt::SizeBDiagCursor},
        {nearLeft, Left, Qt::SizeHorCursor},
        {nearRight, Right, Qt::SizeHorCursor},
        {nearTop, Upper, Qt::SizeVerCursor},
        {nearBottom, Lower, Qt::SizeVerCursor},
    };
    for (const Zone &zone : zones) {
        if (zone.hit) {
            setCursor(zone.cursor);
            return zone.region;
        }
    }
    setCursor(Qt::SizeAllCursor);
    return None;
}

void SelectionRect::onMouseChange(int x, int y)
{
    show();
    // A negative position leaves the last geometry in place, though the rectangle has been shown
    // by then.
    if (x < 0 || y < 0)
        return;
    // Minimum and absolute difference let the cursor cross the fixed corner: from (100, 100) to
    // (60, 130) gives left 60, top 100, width 40 and height 30.
    setGeometry(qMin(x, originPoint.x()), qMin(y, originPoint.y()), qAbs(x - originPoint.x()),
                qAbs(y - originPoint.y()));
    parentWidget()->update();
}

void SelectionRect::onSaveScreen()
{
    // Emitted before quitScreenshot(), which empties currentRect.
    emit confirmed(currentRect);
    quitScreenshot();
}

void SelectionRect::quitScreenshot()
{
    currentRect = QRect();
    close();
    parentWidget()->close();
}

void SelectionRect::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The picture holds the screen's own pixels, which Qt may scale.
    const qreal scale = originScreen.devicePixelRatio();
    // At a ratio of 2, a 30 x 40 selection at (10, 20) is read from (20, 40) as 60 x 80 picture
    // pixels and drawn from this widget's own (0, 0).
    painter.drawPixmap(
        QRectF(QPointF(0, 0), QSizeF(currentRect.size())), originScreen,
        QRectF(QPointF(currentRect.topLeft()) * scale, QSizeF(currentRect.size()) * scale));
    painter.setPen(
        QPen(QBrush(QColor(0, 174, 255, 255)), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawRect(0, 0, width(), height());
    painter.setPen(QPen(Qt::red, 4));
    painter.drawPoints(markers);
}

void SelectionRect::mousePressEvent(QMouseEvent *event)
{
    // Other buttons are swallowed here: a right click on the rectangle must
    // not reach the overlay, where it would discard the rectangle.
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    isPressed = true;
    movePos = event->globalPos() - pos();
}

void SelectionRect::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pt = mapToParent(event->pos());
    if (!isPressed) {
        direction = regionAt(pt);
        // The fixed corner is the pixel corner opposite the zone, so the
        // edges not being dragged stay exactly where they are.
        const QRect r = geometry();
        // For a rectangle at (100, 100) of 50 x 40, Upper fixes (150, 140); dragging to y = 90
        // then gives top 90 and height 50, with the bottom pixel still at 139.
        switch (direction) {
        case Upper:
        case LeftUpper:
            originPoint = r.bottomRight() + QPoint(1, 1);
            break;
        case Left:
        case LeftLower:
            originPoint = QPoint(r.right() + 1, r.top());
            break;
        case RightUpper:
            originPoint = QPoint(r.left(), r.bottom() + 1);
            break;
        case Lower:
        case Right:
        case RightLower:
        case None:
            originPoint = r.topLeft();
            break;
        }
    } else if (direction == None) {
        move(event->globalPos() - movePos);
        movePos = event->globalPos() - pos();
    } else {
        resizeFrom(pt);
    }
}

void SelectionRect::resizeFrom(const QPoint &pt)
{
    const QRect r = geometry();
    // An edge drag feeds the unchanged coordinate back in, so only one dimension follows the
    // cursor; the + 1 makes up for QRect's inclusive edges and keeps the other dimension exact.
    switch (direction) {
    case Upper:
        onMouseChange(r.left(), pt.y());
        break;
    case Lower:
        onMouseChange(r.right() + 1, pt.y());
        break;
    case Left:
    case Right:
        onMouseChange(pt.x(), r.bottom() + 1);
        break;
    case LeftUpper:
    case LeftLower:
    case RightLower:
    case RightUpper:
        onMouseChange(pt.x(), pt.y());
        break;
    case None:
        break;
    }
}

void SelectionRect::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    isPressed = false;
    if (direction != None)
        setCursor(Qt::SizeAllCursor);
}

void SelectionRect::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        emit doubleClick();
}

// The empty override leaves the event accepted, so it does not travel on to the parent.
void SelectionRect::contextMenuEvent(QContextMenuEvent *) {}

void SelectionRect::enterEvent(QEvent *)
{
    setCursor(Qt::SizeAllCursor);
}

void SelectionRect::leaveEvent(QEvent *)
{
    setCursor(Qt::ArrowCursor);
}

void SelectionRect::moveEvent(QMoveEvent *)
{
    // Kept in step with the geometry however it was set, so a window picked
    // with a click is painted and confirmed like a dragged rectangle.
    currentRect = geometry();
    emit postionChange(x(), y());
}

void SelectionRect::resizeEvent(QResizeEvent *)
{
    const int w = width();
    const int h = height();
    // Corners and edge middles in the widget's own coordinates; w and h lie one past the last
    // pixel, so the handles there are partly clipped.
    markers = QPolygon({QPoint(0, 0), QPoint(w, 0), QPoint(0, h), QPoint(w, h), QPoint(w / 2, 0),
                        QPoint(w / 2, h), QPoint(0, h / 2), QPoint(w, h / 2)});
    currentRect = geometry();
    emit sizeChange(w, h);
}

void SelectionRect::showEvent(QShowEvent *)
{
    shown = true;
}

void SelectionRect::hideEvent(QHideEvent *)
{
    currentRect = QRect();
    movePos = QPoint();
    originPoint = QPoint();
    shown = false;
}

void SelectionRect::closeEvent(QCloseEvent *)
{
    // Closing clears the flag as hiding does, so regionAt() reports None until the next show.
    shown = false;
}
