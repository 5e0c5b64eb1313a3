#include "forms/pagefit.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVariant>

void PageFit::fitToText(QLabel *label)
{
    const char *const designedKey = "designedHeight";
    if (!label->property(designedKey).isValid())
        label->setProperty(designedKey, label->height());
    const int wanted =
        qMax(label->property(designedKey).toInt(), label->heightForWidth(label->width()));
    const int change = wanted - label->height();
    if (change == 0)
        return;
    const int below = label->geometry().bottom() + 1;
    const QList<QWidget *> siblings =
        label->parentWidget()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *sibling : siblings) {
        if (sibling != label && sibling->y() >= below)
            sibling->move(sibling->x(), sibling->y() + change);
    }
    label->resize(label->width(), wanted);
    fitWindowToPage();
}

void PageFit::fitWindowToPage()
{
    const QWidget *page = m_pages->currentWidget();
    int bottom = 0;
    const QList<QWidget *> parts =
        page->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (const QWidget *part : parts) {
        if (part->isVisibleTo(page))
            bottom = qMax(bottom, part->geometry().bottom() + 1);
    }
    const int growth = qMax(0, bottom - m_pageHeight);
    const int change = growth - m_growth;
    if (change == 0)
        return;
    m_growth = growth;
    m_pages->resize(m_pages->width(), m_pageHeight + growth);
    for (QWidget *row : qAsConst(m_below))
        row->move(row->x(), row->y() + change);
    QWidget *window = m_pages->window();
    window->setFixedHeight(window->height() + change);
}
