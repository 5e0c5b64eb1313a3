#include "forms/tcommform.h"

#include <QAbstractButton>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

TCommForm::TCommForm(QWidget *owner, const QString &fontName, int fontSize) : QDialog(owner)
{
    initSettingManual(fontName, fontSize);
}

void TCommForm::initSettingManual(const QString &fontName, int fontSize)
{
    QFont formFont = font();
    formFont.setFamily(fontName);
    formFont.setPointSize(fontSize);
    setFont(formFont);
}

void TCommForm::setDefaultButton(QAbstractButton *button)
{
    m_defaultButton = button;
    if (button)
        button->setFocus(Qt::OtherFocusReason);
}

void TCommForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        done(mrCancel);
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The button the keyboard is on, else the default one.
        auto *focused = qobject_cast<QAbstractButton *>(focusWidget());
        QAbstractButton *button = focused && focused->isEnabled() ? focused : m_defaultButton;
        if (button && button->isEnabled()) {
            button->click();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void TCommForm::setVisible(bool visible)
{
    // Placed before the first show, so the window is created where it belongs.
    if (visible && !m_centred) {
        // Set once, so a dialog hidden and shown again keeps the place it was moved to.
        m_centred = true;
        QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        QRect area(QPoint(), size());
        area.moveCenter(screen->availableGeometry().center());
        move(area.topLeft());
    }
    QDialog::setVisible(visible);
}
