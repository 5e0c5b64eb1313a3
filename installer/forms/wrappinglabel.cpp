/*
 * Measures and paints the label with the same line-breaking routine, so the height given to
 * layouts matches what is drawn. heightForWidth and paintEvent both prepare the text and pass it
 * to layOut, which stacks the lines from 0 downwards.
 */
#include "forms/wrappinglabel.h"

#include <QPainter>
#include <QStyleOption>
#include <QTextLayout>
#include <QtMath>

WrappingLabel::WrappingLabel(QWidget *parent) : QLabel(parent)
{
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
}

int WrappingLabel::layOut(QTextLayout &layout, int width) const
{
    QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setFont(font());
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides where the line breaks, so it must be set before the height is read and
        // the next line is created.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    // Rounded up, since 40.2 cut to 40 could clip the last line.
    return qCeil(height);
}

int WrappingLabel::heightForWidth(int width) const
{
    // The style sheet's font, also before the label is first shown.
    ensurePolished();
    const QMargins margins = contentsMargins();
    QString shown = text();
    // QTextLayout does not break at a line feed, only at the separator character.
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown);
    return layOut(layout, width - margins.left() - margins.right()) + margins.top() +
           margins.bottom();
}

QSize WrappingLabel::sizeHint() const
{
    return QSize(width(), heightForWidth(width()));
}

QSize WrappingLabel::minimumSizeHint() const
{
    return sizeHint();
}

void WrappingLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // QLabel's own painting is not called, so the style sheet's background and border are drawn
    // here.
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);

    const QRect area = contentsRect();
    QString shown = text();
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown);
    const int height = layOut(layout, area.width());
    // Text 40 high in an area of 100 starts 30 down when centred and 60 down at the bottom.
    int top = area.top();
    if (alignment() & Qt::AlignVCenter)
        top += (area.height() - height) / 2;
    else if (alignment() & Qt::AlignBottom)
        top += area.height() - height;
    painter.setPen(palette().color(foregroundRole()));
    layout.draw(&painter, QPointF(area.left(), top));
}
