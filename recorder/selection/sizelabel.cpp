/*
 * Shows the selection's size above it: onSizeChange() rebuilds the text, while onPostionChange()
 * places the label and is what makes it visible.
 */
#include "selection/sizelabel.h"

#include "windows/desktopgeometry.h"

#include <QPainter>

SizeLabel::SizeLabel(QWidget *parent) : QWidget(parent)
{
    setFixedSize(sizeFor(scaleY()));
    background = QPixmap(size());
    background.fill(QColor(8, 8, 8, 160));
    hide();
}

float SizeLabel::scaleY()
{
    static float scale = 0;
    // Zero means not measured yet; once set, the factor stays the same even if the desktop
    // changes.
    if (scale == 0)
        scale = scaleFor(DesktopGeometry::deviceDesktop().height());
    return scale;
}

float SizeLabel::scaleFor(int desktopHeight)
{
    return float(desktopHeight) / 1080;
}

QSize SizeLabel::sizeFor(float scale)
{
    return QSize(int(200 * scale), int(24 * scale));
}

void SizeLabel::onPostionChange(int x, int y)
{
    x = qMax(x, 0);
    y = qMax(y, 0);
    // One row stays free between label and rectangle: at height 24, y 25 gives top 0, while y 24
    // gives -1 and puts the label inside.
    const int top = y - height() - 1;
    if (top >= 0) {
        move(x, top);
    } else {
        // No room above: sit on the rectangle's top-left corner instead.
        raise();
        move(x, y);
    }
    show();
}

void SizeLabel::onSizeChange(int w, int h)
{
    // The figures are the screen's own pixels, the size that is recorded.
    const qreal scale = devicePixelRatioF();
    m_info = tr("%1 x %2  双击完成").arg(qRound(w * scale)).arg(qRound(h * scale));
    update();
}

void SizeLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(rect(), background);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, m_info);
}
