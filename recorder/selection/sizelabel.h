#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>

// The dark label riding above the selection with its size and the hint to
// double-click.
class SizeLabel : public QWidget
{
    Q_OBJECT
public:
    explicit SizeLabel(QWidget *parent);

    // Desktop height in the screen's own pixels over 1080, taken once: the
    // label grows with the desktop, and Qt's scaling grows it with its text.
    static float scaleY();
    static float scaleFor(int desktopHeight);
    static QSize sizeFor(float scale);

    QString info() const { return m_info; }

public slots:
    void onPostionChange(int x, int y);
    void onSizeChange(int w, int h);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap background;
    QString m_info;
};
