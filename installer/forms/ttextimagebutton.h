#pragma once

#include <QAbstractButton>
#include <QPixmap>

// A push button painted from pictures: normal, hover, pressed and disabled,
// with its caption drawn centred over the picture and an optional small icon
// at the left.
class TTextImageButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit TTextImageButton(QWidget *parent = nullptr);

    // Sets the normal picture and sizes the button to it.
    void setBitmap(const QPixmap &picture);
    void setBitmapOver(const QPixmap &picture) { MOver = picture; }
    void setBitmapDown(const QPixmap &picture) { MDown = picture; }
    void setBitmapDisabled(const QPixmap &picture) { BmpDAble = picture; }
    void setSmallIcon(const QPixmap &icon);
    void setStretch(bool on);
    void setProportional(bool on);
    // The three pictures of the resources "<prefix>normal", "<prefix>over"
    // and "<prefix>down" (type "file"); raises when one is missing.
    void loadPictures(const QString &prefix);

    QSize sizeHint() const override;
    const QPixmap &actualBitmap() const { return ActualBmp; }

signals:
    void mouseEntered();
    void mouseLeft();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showBitmap(const QPixmap &picture);
    QRect pictureRect() const;

    QPixmap Bmp;
    QPixmap MOver;
    QPixmap MDown;
    QPixmap BmpDAble;
    QPixmap ActualBmp;
    QPixmap FSmallIcon;
    bool FStretch = false;
    bool FProportional = false;
};
