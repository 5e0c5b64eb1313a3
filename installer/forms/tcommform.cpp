#include "forms/tcommform.h"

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

void TCommForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        done(mrCancel);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TCommForm::showEvent(QShowEvent *event)
{
    if (!m_centred) {
        m_centred = true;
        QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        QRect area = frameGeometry();
        area.moveCenter(screen->availableGeometry().center());
        move(area.topLeft());
    }
    QDialog::showEvent(event);
}
