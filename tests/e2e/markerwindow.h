#pragma once

#include <QWidget>

// A black window that turns fully white for a moment on request.
class MarkerWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kFlash_ms = 150;

    MarkerWindow();

    void flash();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setWhite(bool white);

    bool m_white = false;
};
