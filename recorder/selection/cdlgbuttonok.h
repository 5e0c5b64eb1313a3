#pragma once

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <memory>

class SelectionOverlay;

namespace Ui
{
class CDlgButtonOk;
}

// The "完成" / "取消" bar under the selection's lower right corner.
class CDlgButtonOk : public QWidget
{
    Q_OBJECT
public:
    explicit CDlgButtonOk(SelectionOverlay *overlay);
    ~CDlgButtonOk() override;

    // Right edges aligned, just below the selection, or inside it,
    // bottom-aligned, where the desktop leaves no room below.
    static QPoint placeFor(const QRect &selection, const QSize &bar, int desktopHeight);

public slots:
    void onPostionChange(int = 0, int = 0);
    void onSizeChange(int = 0, int = 0);

protected:
    void paintEvent(QPaintEvent *event) override;

private slots:
    void on_btn_ok_clicked();
    void on_btn_cancel_clicked();

private:
    void place();

    std::unique_ptr<Ui::CDlgButtonOk> ui;
    QPixmap background;
    SelectionOverlay *overlay;
};
