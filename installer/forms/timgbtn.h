#pragma once

#include <QPixmap>
#include <QTimer>
#include <QWidget>

// A picture that acts as a button: normal, hover ("up"), pressed and
// disabled pictures, optionally flashing between hover and pressed.
class TImgBtn : public QWidget
{
    Q_OBJECT
public:
    explicit TImgBtn(QWidget *parent = nullptr);

    // Shows the picture and keeps it as the normal one; sizes the button.
    void setPic(const QPixmap &picture);
    void setPicDown(const QPixmap &picture) { FPicDown = picture; }
    void setPicUp(const QPixmap &picture) { FPicUp = picture; }
    void setPicDisabled(const QPixmap &picture) { FPicDisabled = picture; }
    // The resources "<prefix>normal", "<prefix>over" and "<prefix>down".
    void loadPictures(const QString &prefix);
    // State pictures on (the default) or off.
    void setSupported(bool on) { FSupported = on; }
    void setFlashed(bool on);
    bool isFlashed() const { return FFlashed; }

    const QPixmap &shownPicture() const { return m_shown; }
    QSize sizeHint() const override;

signals:
    void clicked();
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
    void showPicture(const QPixmap &picture);
    void flashTick();

    bool FEntered = false;
    bool FDown = false;
    QPixmap FPic;
    QPixmap FPicDown;
    QPixmap FPicUp;
    QPixmap FPicDisabled;
    bool FSupported = true;
    bool FFlashed = false;
    QTimer FFlashTimer;
    int FFlashTimes = 0;
    QPixmap m_shown;
};
