#include "selection/screencapture.h"

#include "selection/selectionoverlay.h"
#include "ui_screencapture.h"
#include "windows/desktopgeometry.h"
#include "windows/floatingwindow.h"

#include <QRegion>
#include <QResizeEvent>

namespace
{

// The bars' thickness; the frame lies this far outside the recorded area.
constexpr int kBar = 3;

} // namespace

ScreenCapture::ScreenCapture(QWidget *parent, const ScreenCastSession *share)
    : QWidget(parent), ui(new Ui::ScreenCapture)
{
    ui->setupUi(this);
    hide();
    setAttribute(Qt::WA_TranslucentBackground);
    FloatingWindow::apply(this, Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
                                    Qt::WindowStaysOnTopHint);
    setMouseTracking(true);
    connect(SelectionOverlay::instance(share), &SelectionOverlay::screenShotClose, this,
            &ScreenCapture::screenShotClose);
    connect(SelectionOverlay::instance(), &SelectionOverlay::windowWanted, this, [this] {
        SelectionOverlay::destroyInstance();
        emit windowWanted();
    });
}

ScreenCapture::~ScreenCapture() = default;

QRect ScreenCapture::clampToDesktop(QRect area, const QRect &desktop)
{
    if (area.left() < desktop.left())
        area.setLeft(desktop.left());
    if (area.top() < desktop.top())
        area.setTop(desktop.top());
    if (area.right() > desktop.right())
        area.setRight(desktop.right());
    if (area.bottom() > desktop.bottom())
        area.setBottom(desktop.bottom());
    return area;
}

void ScreenCapture::resizeEvent(QResizeEvent *event)
{
    // Without a compositing manager a translucent window paints its clear
    // middle black, over the very area being recorded. Shaping the window to
    // the four bars shows the desktop there and lets clicks reach it.
    const QRect outer(QPoint(0, 0), event->size());
    setMask(QRegion(outer).subtracted(QRegion(outer.adjusted(kBar, kBar, -kBar, -kBar))));
    QWidget::resizeEvent(event);
}

void ScreenCapture::screenShotClose(QRect rect)
{
    SelectionOverlay::destroyInstance();
    // The area is in the screen's own pixels; the frame is a window, placed
    // in Qt's coordinates around the same pixels.
    const QRect area = clampToDesktop(rect, DesktopGeometry::deviceDesktop());
    const QRect frameRect = DesktopGeometry::toLogical(area).adjusted(-kBar, -kBar, kBar, kBar);
    move(frameRect.topLeft());
    resize(frameRect.size());
    show();
    emit screenSelect(area);
}
