#pragma once

#include <QWidget>

// Takes a window's close button away for the life of an install or
// uninstall run (the user must not end the program half-way) and gives it
// back when the run ends, whichever way.
class CloseButtonAway
{
public:
    CloseButtonAway(QWidget *button, bool hide) : m_button(button)
    {
        m_button->setEnabled(false);
        if (hide)
            m_button->hide();
    }
    ~CloseButtonAway()
    {
        m_button->setEnabled(true);
        m_button->show();
    }
    CloseButtonAway(const CloseButtonAway &) = delete;
    CloseButtonAway &operator=(const CloseButtonAway &) = delete;

private:
    QWidget *m_button;
};
