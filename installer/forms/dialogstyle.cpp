/*
 * Gives a message box its shared look and then fits its height to the text. apply sets the size,
 * style sheet, background picture and close button. fitToMessage works from the resulting geometry
 * and picture, so it belongs after apply and after the message text is set. It stretches
 * everything along one horizontal line just below the message.
 */
#include "forms/dialogstyle.h"
#include "core/resourceroutines.h"
#include "forms/tcommform.h"
#include "forms/timgbtn.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPainter>

void DialogStyle::apply(QDialog *dialog, QLabel *background, TImgBtn *closeButton)
{
    // Changing window flags hides a visible widget in Qt, so this has to happen before the dialog
    // is shown.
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

namespace
{

// The picture made taller by extra: the row at split is repeated.
QPixmap stretched(const QPixmap &picture, int split, int extra)
{
    // With a height of 192, split 100 and extra 30, rows 0 to 99 stay, row 100 fills 100 to 129,
    // and the old rows 100 to 191 land at 130 to 221.
    QPixmap taller(picture.width(), picture.height() + extra);
    taller.fill(Qt::transparent);
    QPainter painter(&taller);
    painter.drawPixmap(0, 0, picture, 0, 0, picture.width(), split);
    painter.drawPixmap(QRect(0, split, picture.width(), extra), picture,
                       QRect(0, split, picture.width(), 1));
    painter.drawPixmap(0, split + extra, picture, 0, split, picture.width(),
                       picture.height() - split);
    return taller;
}

} // namespace

void DialogStyle::fitToMessage(QDialog *dialog, QLabel *background, QLabel *message)
{
    // The height the text needs at the label's present width, less the height it has. The label
    // grows by this amount, so a second call with the same text finds nothing to do.
    const int extra = message->heightForWidth(message->width()) - message->height();
    if (extra <= 0)
        return;
    // QRect's bottom() is the last row inside, so a label at top 60 with height 40 gives 99 and a
    // split of 100.
    const int split = message->geometry().bottom() + 1;
    const int bottom = dialog->height();
    // Direct children only: their geometry is in the dialog's coordinates, and deeper widgets move
    // along with their parent.
    const QList<QWidget *> parts =
        dialog->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *part : parts) {
        const QRect place = part->geometry();
        // The background is tested first because it needs its picture stretched as well as its
        // size. Parts that start below the split move down, parts that reach the old bottom edge
        // grow, and the remaining ones stay.
        if (part == background) {
            const QPixmap picture = background->pixmap(Qt::ReturnByValue);
            if (!picture.isNull())
                background->setPixmap(stretched(picture, split, extra));
            part->resize(place.width(), place.height() + extra);
        } else if (place.top() >= split) {
            part->move(place.left(), place.top() + extra);
        } else if (place.bottom() + 1 >= bottom || part == message) {
            part->resize(place.width(), place.height() + extra);
        }
    }
    dialog->setFixedSize(dialog->width(), bottom + extra);
}
