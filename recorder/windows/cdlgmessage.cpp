/*
 * Builds the message box from its form and shows it centred on the monitor of the parent's window.
 * The buttons only close it; the answer stays in a flag for the caller to read after exec().
 */
#include "windows/cdlgmessage.h"

#include "ui_cdlgmessage.h"
#include "windows/desktopgeometry.h"
#include "windows/stylesheet.h"
#include "windows/windowdrag.h"

#include <QMouseEvent>

CDlgMessage::CDlgMessage(QWidget *parent, int type, const QString &text)
    : QDialog(parent), ui(std::make_unique<Ui::CDlgMessage>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setWindowModality(Qt::WindowModal);
    setStyleSheet(styleSheetResource(QStringLiteral(":/Resources/CDlgMessage.css")));
    WindowDrag::attach(this);
    ui->textEdit->setText(text);
    if (type == 1)
        ui->btnCancel->hide();

    // The top-level window is passed because a child widget's geometry is relative to its parent,
    // not to the desktop.
    DesktopGeometry::centreOnMonitorOf(this, parent ? parent->window() : nullptr);
    show();
}

CDlgMessage::~CDlgMessage() = default;

void CDlgMessage::on_btnTopClose_clicked()
{
    close();
}

void CDlgMessage::on_btnOk_clicked()
{
    // Closing by Cancel or the top button leaves this false.
    m_accepted = true;
    close();
}

void CDlgMessage::on_btnCancel_clicked()
{
    close();
}
