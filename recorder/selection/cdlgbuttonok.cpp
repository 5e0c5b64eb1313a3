/*
 * Keeps a translucent button bar at the selection's corner: each change signal recomputes its
 * place from the overlay's current rectangle, and clicks are handed back to the overlay.
 */
#include "selection/cdlgbuttonok.h"

#include "selection/selectionoverlay.h"
#include "ui_cdlgbuttonok.h"
#include "windows/stylesheet.h"

#include <QPainter>

CDlgButtonOk::CDlgButtonOk(SelectionOverlay *overlay)
    : QWidget(overlay), ui(new Ui::CDlgButtonOk), overlay(overlay)
{
    ui->setupUi(this);
    setStyleSheet(styleSheetResource(QStringLiteral(":/Resources/CDlgButtonOk.css")));
    background = QPixmap(size());
    background.fill(QColor(8, 8, 8, 160));
    hide();
}

CDlgButtonOk::~CDlgButtonOk() = default;

QPoint CDlgButtonOk::placeFor(const QRect &selection, const QSize &bar, int desktopHeight)
{
    // QRect::right() is left + width - 1, hence the + 1: right 299 and an 80-wide bar give x 220,
    // covering 220 to 299.
    const int x = selection.right() - bar.width() + 1;
    int y = selection.bottom();
    if (bar.height() + y < desktopHeight)
        y = y + 1;
    else
        y = y - bar.height() + 1;
    return QPoint(x, y);
}

void CDlgButtonOk::onPostionChange(int, int)
{
    // The arguments go unused: selectedRect() is read instead, so the overlay connects its own
    // update of it first.
    place();
}

void CDlgButtonOk::onSizeChange(int, int)
{
    place();
}

void CDlgButtonOk::place()
{
    raise();
    move(placeFor(overlay->selectedRect(), size(), overlay->desktopRect().height()));
}

void CDlgButtonOk::paintEvent(QPaintEvent *event)
{
    QPainter(this).drawPixmap(rect(), background);
    QWidget::paintEvent(event);
}

void CDlgButtonOk::on_btn_ok_clicked()
{
    overlay->onBtnOk();
}

void CDlgButtonOk::on_btn_cancel_clicked()
{
    overlay->onBtnCancel();
}
