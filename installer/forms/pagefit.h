#pragma once

#include <QList>

class QLabel;
class QStackedWidget;
class QWidget;

// Lets a window's pages grow with their texts, as a translation or a long
// path needs: a message label fits its text and what lies below it on the
// page moves along; the window grows by what the shown page needs beyond
// its designed height, and what lies under the pages moves with it.
class PageFit
{
public:
    // pages: the window's stack of pages, designed pageHeight tall; below:
    // the window's parts under the pages.
    PageFit(QStackedWidget *pages, int pageHeight, QList<QWidget *> below)
        : m_pages(pages), m_pageHeight(pageHeight), m_below(std::move(below))
    {
    }

    void fitToText(QLabel *label);
    // The window as tall as the shown page's content needs.
    void fitWindowToPage();
    // How much taller than designed the shown page's content makes the
    // window.
    int growth() const { return m_growth; }

private:
    QStackedWidget *m_pages;
    int m_pageHeight;
    QList<QWidget *> m_below;
    int m_growth = 0;
};
