#include "core/messageroutines.h"

#include <QApplication>
#include <QMessageBox>

bool AskYesNo(QWidget *owner, const QString &caption, const QString &text)
{
    return QMessageBox::question(owner, caption, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void ShowErrorCode(long code)
{
    ShowPlainMessage(QString::number(code));
}

void ShowPlainMessage(const QString &text)
{
    QMessageBox::information(QApplication::activeWindow(), QApplication::applicationDisplayName(),
                             text);
}
