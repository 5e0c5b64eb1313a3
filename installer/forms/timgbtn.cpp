/*
 * Paints one current picture, m_shown, and swaps it when the mouse enters, leaves, presses or
 * releases, when the enabled state changes and when the flash timer ticks. The swaps go through
 * showPicture, which stores the picture and schedules a repaint. FEntered and FDown carry the
 * mouse state from one event to the next.
 */
#include "forms/timgbtn.h"
#include "forms/picturestates.h"

#include <QMouseEvent>
#include <QPainter>

TImgBtn::TImgBtn(QWidget *parent) : QWidget(parent)
{
    FFlashTimer.setInterval(500);
    connect(&FFlashTimer, &QTimer::timeout, this, &TImgBtn::flashTick);
    setCursor(Qt::PointingHandCursor);
}

void TImgBtn::setPic(const QPixmap &picture)
{
    FPic = picture;
    // A null picture keeps the old size but is still shown, which leaves the button blank.
    if (!picture.isNull())
        setFixedSize(picture.size());
    showPicture(picture);
}

void TImgBtn::loadPictures(const QString &prefix)
{
    const PictureStates states = LoadPictureStates(prefix);
    setPic(states.normal);
    setPicUp(states.over);
    setPicDown(states.down);
}

QSize TImgBtn::sizeHint() const
{
    return FPic.isNull() ? QSize(16, 16) : FPic.size();
}

void TImgBtn::setFlashed(bool on)
{
    FFlashed = on;
    if (on)
        FFlashTimer.start();
    else
        FFlashTimer.stop();
}

void TImgBtn::flashTick()
{
    // While the button is held the tick is not counted, so the alternation later resumes where it
    // paused.
    if (FDown)
        return;
    ++FFlashTimes;
    showPicture(FFlashTimes % 2 == 1 ? FPicUp : FPicDown);
}

void TImgBtn::showPicture(const QPixmap &picture)
{
    m_shown = picture;
    update();
}

void TImgBtn::enterEvent(QEvent *event)
{
    if (FSupported) {
        FEntered = true;
        if (FDown)
            showPicture(FPicDown);
        else if (!FPic.isNull())
            showPicture(FPicUp);
    }
    // Sent outside the check: setSupported(false) turns off the pictures, not the signals.
    emit mouseEntered();
    QWidget::enterEvent(event);
}

void TImgBtn::leaveEvent(QEvent *event)
{
    if (FSupported) {
        FEntered = false;
        showPicture(FPic);
    }
    emit mouseLeft();
    QWidget::leaveEvent(event);
}

void TImgBtn::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    FDown = true;
    if (FSupported && FEntered && !FPicDown.isNull())
        showPicture(FPicDown);
}

void TImgBtn::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !FDown)
        return;
    FDown = false;
    if (FSupported && FEntered && !FPicUp.isNull())
        showPicture(FPicUp);
    // Dragging off the button before releasing cancels the click.
    if (rect().contains(event->pos()))
        emit clicked();
}

void TImgBtn::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange && FSupported) {
        // The condition groups as (enabled or no disabled picture), so a button without a disabled
        // picture keeps its normal one.
        showPicture(isEnabled() || FPicDisabled.isNull() ? FPic : FPicDisabled);
        // Forgetting the press means that a release arriving after the button is enabled again is
        // not a click.
        FDown = false;
        FEntered = false;
    }
    QWidget::changeEvent(event);
}

void TImgBtn::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    if (m_shown.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_shown);
}
