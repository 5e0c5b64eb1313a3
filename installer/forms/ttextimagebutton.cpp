#include "forms/ttextimagebutton.h"
#include "forms/picturestates.h"

#include <QMouseEvent>
#include <QPainter>

TTextImageButton::TTextImageButton(QWidget *parent) : QAbstractButton(parent)
{
    resize(75, 25);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

void TTextImageButton::setBitmap(const QPixmap &picture)
{
    // The new picture also replaces the one on show, whatever state the mouse had put there.
    Bmp = picture;
    ActualBmp = picture;
    if (!picture.isNull())
        setFixedSize(picture.size());
    update();
}

void TTextImageButton::setSmallIcon(const QPixmap &icon)
{
    FSmallIcon = icon;
    update();
}

void TTextImageButton::setStretch(bool on)
{
    FStretch = on;
    update();
}

void TTextImageButton::setProportional(bool on)
{
    FProportional = on;
    update();
}

void TTextImageButton::loadPictures(const QString &prefix)
{
    const PictureStates states = LoadPictureStates(prefix);
    setBitmap(states.normal);
    setBitmapOver(states.over);
    setBitmapDown(states.down);
}

QSize TTextImageButton::sizeHint() const
{
    return Bmp.isNull() ? QSize(75, 25) : Bmp.size();
}

void TTextImageButton::showBitmap(const QPixmap &picture)
{
    ActualBmp = picture;
    update();
}

void TTextImageButton::enterEvent(QEvent *event)
{
    if (isEnabled()) {
        emit mouseEntered();
        if (MOver.width() >= 1)
            showBitmap(MOver);
    }
    QAbstractButton::enterEvent(event);
}

void TTextImageButton::leaveEvent(QEvent *event)
{
    // Sent for a disabled button too, unlike mouseEntered, so a listener can undo its hover effect
    // when the button was disabled in between.
    emit mouseLeft();
    showBitmap(Bmp);
    QAbstractButton::leaveEvent(event);
}

void TTextImageButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !MDown.isNull())
        showBitmap(MDown);
    // The base class tracks the press and emits clicked; without this call the button would only
    // change its picture.
    QAbstractButton::mousePressEvent(event);
}

void TTextImageButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !MOver.isNull())
        showBitmap(MOver);
    QAbstractButton::mouseReleaseEvent(event);
}

void TTextImageButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        // The disabled picture is painted unscaled from the top left corner, so the button takes
        // its size, and returns to the normal picture's size when enabled.
        if (!isEnabled() && !BmpDAble.isNull())
            setFixedSize(BmpDAble.size());
        else if (!Bmp.isNull())
            setFixedSize(Bmp.size());
        update();
    }
    QAbstractButton::changeEvent(event);
}

QRect TTextImageButton::pictureRect() const
{
    // Stretching wins over proportional scaling, which only shrinks: a 200x100 picture on a
    // 100x100 button becomes 100x50 and is centred with its top at 25, while a smaller picture
    // keeps its size.
    QSize size = ActualBmp.size();
    if (FStretch)
        size = this->size();
    else if (FProportional && (size.width() > width() || size.height() > height()))
        size.scale(this->size(), Qt::KeepAspectRatio);
    QRect area(QPoint(), size);
    area.moveCenter(rect().center());
    return area;
}

void TTextImageButton::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    if (ActualBmp.isNull())
        ActualBmp = Bmp;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const bool usePicture = isEnabled() || BmpDAble.isNull();
    if (usePicture) {
        if (!ActualBmp.isNull())
            painter.drawPixmap(pictureRect(), ActualBmp);
        if (!FSmallIcon.isNull())
            painter.drawPixmap(10, (height() - FSmallIcon.height()) / 2, FSmallIcon);
    } else {
        painter.drawPixmap(0, 0, BmpDAble);
    }
    QRect textArea = rect();
    if (!FSmallIcon.isNull())
        textArea.setLeft(qMax(textArea.left(), FSmallIcon.width() + 16));
    painter.setPen(isEnabled() ? palette().color(QPalette::ButtonText) : QColor(Qt::black));
    painter.setFont(font());
    painter.drawText(textArea, Qt::AlignCenter | Qt::TextSingleLine, text());
    // The keyboard's place is seen: a dotted frame in the caption's colour
    // inside the picture's edge.
    if (hasFocus()) {
        QPen pen(painter.pen().color(), 1, Qt::DotLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(pictureRect().intersected(rect()).adjusted(3, 3, -4, -4));
    }
}
