/*
 * Builds and shows the notice in the constructor, then waits for the mouse. A press on the file
 * name arrives through an event filter, while the buttons reach their slots by name through
 * setupUi(). Both ways of reaching the file use the path stored at construction; closing is only
 * signalled.
 */
#include "windows/videomessage.h"

#include "platform/desktophelpers.h"
#include "ui_videomessage.h"
#include "windows/stylesheet.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QUrl>

VideoMessage::VideoMessage(const QString &path, const QString &remark)
    : QWidget(nullptr), ui(std::make_unique<Ui::VideoMessage>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setStyleSheet(styleSheetResource(QStringLiteral(":/Resources/VideoMessage.css")));
    ui->text_remark->setText(remark);
    ui->text_remark->setVisible(!remark.isEmpty());
    // A remark needs extra height at the unchanged width. Without one the label is hidden and the
    // form's size stays.
    if (!remark.isEmpty())
        resize(width(), heightForWidth(width()));
    show();
    m_filePath = path;
    ui->text_filename->setText(QFileInfo(path).fileName());
    ui->text_filename->installEventFilter(this);
}

VideoMessage::~VideoMessage() = default;

bool VideoMessage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->text_filename && event->type() == QEvent::MouseButtonPress)
        DesktopHelpers::showInFileBrowser(m_filePath);
    // The press is passed on, not consumed.
    return QWidget::eventFilter(watched, event);
}

void VideoMessage::on_btn_open_clicked()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_filePath));
}

void VideoMessage::on_btn_close_clicked()
{
    emit sig_closeVMsg();
}
