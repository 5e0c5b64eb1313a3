#pragma once

#include <QLabel>

class QTextLayout;

// A label for messages that name files: its plain text wraps at word
// boundaries and, where a long path or address holds none, anywhere, so no
// part of it is cut off; its height for a width is that of the whole text.
class WrappingLabel : public QLabel
{
    Q_OBJECT
public:
    explicit WrappingLabel(QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Lays the text out in lines of width; returns the height they take.
    int layOut(QTextLayout &layout, int width) const;
};
