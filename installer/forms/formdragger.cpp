/*
 * Moves a window with the mouse through an event filter on the form and its plain child widgets.
 * setEnabled installs or removes the filter; eventFilter then follows a drag from press through
 * move to release. The filter object is shared by all hooked widgets, so one drag state serves
 * them all.
 */
#include "forms/formdragger.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

FormDragger::FormDragger(QWidget *form) : QObject(form), m_form(form) {}

bool FormDragger::isDraggable(const QWidget *widget)
{
    // Exact kinds only: buttons, edits and picture buttons derive from these
    // or from QWidget but must keep their own presses.
    const QByteArray kind = widget->metaObject()->className();
    // className() names the nearest class that has Q_OBJECT, so a QLabel subclass without that
    // macro still counts as a QLabel.
    return kind == "QLabel" || kind == "QFrame" || kind == "QGroupBox";
}

void FormDragger::setEnabled(bool on)
{
    m_enabled = on;
    // A drag under way is dropped, since its release may no longer arrive here.
    m_dragging = false;
    const auto hook = [this, on](QWidget *widget) {
        if (on)
            attach(widget);
        else
            detach(widget);
    };
    hook(m_form);
    const QList<QWidget *> children = m_form->findChildren<QWidget *>();
    for (QWidget *child : children) {
        if (isDraggable(child))
            hook(child);
    }
}

void FormDragger::attach(QWidget *widget)
{
    widget->removeEventFilter(this);
    widget->installEventFilter(this);
}

void FormDragger::detach(QWidget *widget)
{
    widget->removeEventFilter(this);
}

bool FormDragger::eventFilter(QObject *watched, QEvent *event)
{
    Q_UNUSED(watched)
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        m_dragging = true;
        // Global positions are used because local ones shift as the window moves. Window at
        // (100,100), press at (130,110): the offset is (30,10), and a move to (150,140) puts the
        // window at (120,130).
        m_offset = mouse->globalPos() - m_form->window()->pos();
        return true;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            m_form->window()->move(static_cast<QMouseEvent *>(event)->globalPos() - m_offset);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_dragging) {
            m_dragging = false;
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}
