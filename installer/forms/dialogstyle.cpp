#include "forms/dialogstyle.h"
#include "core/resourceroutines.h"
#include "forms/tcommform.h"
#include "forms/timgbtn.h"

#include <QDialog>
#include <QFile>
#include <QLabel>

void DialogStyle::apply(QDialog *dialog, QLabel *background, TImgBtn *closeButton)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    dialog->setWindowTitle(QString());
    dialog->setFixedSize(410, 192);
    QFile sheet(QStringLiteral(":/Resources/msgbox.css"));
    if (sheet.open(QIODevice::ReadOnly))
        dialog->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    QPixmap picture;
    LoadPngResource(picture, QStringLiteral("msgbox"), QStringLiteral("file"));
    background->setPixmap(picture);
    closeButton->loadPictures(QStringLiteral("btn_close_"));
    QObject::connect(closeButton, &TImgBtn::clicked, dialog,
                     [dialog]() { dialog->done(TCommForm::mrCancel); });
}
