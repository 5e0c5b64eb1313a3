#pragma once

#include <QLabel>
#include <QTextLayout>
#include <QtMath>

// Whether a label shows all of its text: the text, wrapped at word
// boundaries or (in a long path) anywhere within the label's width, is no
// taller than the label, and the label lies inside its window. An empty
// text when it does, else what is wrong.
inline QString cutOffIn(const QLabel *label)
{
    QTextLayout layout(QString(label->text()).replace(QLatin1Char('\n'), QChar::LineSeparator),
                       label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const int width = label->contentsRect().width();
    qreal height = 0;
    int widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        height += line.height();
        widest = qMax(widest, qCeil(line.naturalTextWidth()));
    }
    layout.endLayout();
    const QWidget *window = label->window();
    const QRect place(label->mapTo(window, QPoint()), label->size());
    if (qCeil(height) > label->contentsRect().height() || widest > width)
        return QStringLiteral("%1: the text needs %2x%3, the label has %4x%5")
            .arg(label->objectName())
            .arg(widest)
            .arg(qCeil(height))
            .arg(width)
            .arg(label->contentsRect().height());
    if (!window->rect().contains(place))
        return QStringLiteral("%1 at %2,%3 %4x%5 lies outside its window of %6x%7")
            .arg(label->objectName())
            .arg(place.x())
            .arg(place.y())
            .arg(place.width())
            .arg(place.height())
            .arg(window->width())
            .arg(window->height());
    return {};
}
