/*
 * Shows a message with a single button and waits until it is closed, or writes the text out and
 * returns at once in an unattended run, so callers need not check the mode themselves.
 */
#include "forms/tfrmmsgbox.h"
#include "core/messageroutines.h"
#include "core/resourceroutines.h"
#include "forms/dialogstyle.h"

#include "ui_tfrmmsgbox.h"

TFrmMsgBox::TFrmMsgBox(const QString &msg) : TCommLangForm(nullptr, true), ui(new Ui::TFrmMsgBox)
{
    ui->setupUi(this);
    DialogStyle::apply(this, ui->imgMain, ui->imgbtnClose);
    QPixmap icon;
    LoadPngResource(icon, QStringLiteral("icon_warn"), QStringLiteral("file"));
    ui->imgIcon->setPixmap(icon);
    ui->btnOK->loadPictures(QStringLiteral("btn_msg_"));
    connect(ui->btnOK, &TTextImageButton::clicked, this, [this]() { done(mrOk); });
    setDefaultButton(ui->btnOK);
    finishCreate();
    ui->lblMsg->setText(msg);
    DialogStyle::fitToMessage(this, ui->imgMain, ui->lblMsg);
}

TFrmMsgBox::~TFrmMsgBox()
{
    delete ui;
}

void ShowMsgBox(const QString &text)
{
    if (IsUnattended()) {
        WriteUnattendedLine(text);
        return;
    }
    TFrmMsgBox box(text);
    // The result is dropped because there is nothing to choose: each way of closing the box means
    // the same.
    box.exec();
}
