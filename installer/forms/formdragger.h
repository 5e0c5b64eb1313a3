#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class QWidget;

// Lets a borderless window be moved by pressing on the window itself or on
// its labels, pictures, panels and group boxes (never on buttons or edits)
// and dragging.
class FormDragger : public QObject
{
    Q_OBJECT
public:
    explicit FormDragger(QWidget *form);

    // Hooks (or unhooks) the form and every draggable child it holds now.
    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }
    // Hooks or unhooks one more widget (for example a picture whose press
    // does something else is taken out with detach).
    void attach(QWidget *widget);
    void detach(QWidget *widget);

    // Widgets of these kinds move the window when dragging is on.
    static bool isDraggable(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_form;
    bool m_enabled = false;
    bool m_dragging = false;
    QPoint m_offset;
};
