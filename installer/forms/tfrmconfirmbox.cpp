/*
 * Asks a yes/no question in a modal dialog and reduces the answer to a bool. ShowConfirm builds
 * the box on the stack, the constructor loads its pictures and wires both buttons to done(), and
 * the code given to done() comes back from exec(). In an unattended run no dialog is built and the
 * question is written out instead.
 */
#include "forms/tfrmconfirmbox.h"
#include "core/messageroutines.h"
#include "core/resourceroutines.h"
#include "forms/dialogstyle.h"

#include "ui_tfrmconfirmbox.h"

#include <QStyle>

TFrmConfirmbox::TFrmConfirmbox(const QString &msg)
    : TCommLangForm(nullptr, true), ui(new Ui::TFrmConfirmbox)
{
    ui->setupUi(this);
    DialogStyle::apply(this, ui->imgMain, ui->imgbtnClose);
    QPixmap picture;
    LoadPngResource(picture, QStringLiteral("icon_ques"), QStringLiteral("file"));
    ui->imgIcon->setPixmap(picture);
    LoadPngResource(picture, QStringLiteral("border_bottom"), QStringLiteral("file"));
    ui->imgBorderBottom->setPixmap(picture);
    LoadPngResource(picture, QStringLiteral("border_side"), QStringLiteral("file"));
    ui->imgBorderLeft->setPixmap(picture);
    ui->imgBorderRight->setPixmap(picture);
    ui->btnYes->loadPictures(QStringLiteral("btn_empty_"));
    ui->btnNo->loadPictures(QStringLiteral("btn_msg_"));
    // The light "是" button shows a white caption only on its hover picture.
    const auto hover = [this](bool on) {
        // Style rules that select on a dynamic property are not evaluated again when it changes,
        // so the button is unpolished and polished to pick up the new value.
        ui->btnYes->setProperty("hover", on);
        style()->unpolish(ui->btnYes);
        style()->polish(ui->btnYes);
    };
    connect(ui->btnYes, &TTextImageButton::mouseEntered, this, [hover]() { hover(true); });
    connect(ui->btnYes, &TTextImageButton::mouseLeft, this, [hover]() { hover(false); });
    connect(ui->btnYes, &TTextImageButton::clicked, this, [this]() { done(mrOk); });
    setDefaultButton(ui->btnYes);
    connect(ui->btnNo, &TTextImageButton::clicked, this, [this]() { done(mrCancel); });
    finishCreate();
    ui->lblMsg->setText(msg);
    DialogStyle::fitToMessage(this, ui->imgMain, ui->lblMsg);
}

TFrmConfirmbox::~TFrmConfirmbox()
{
    delete ui;
}

bool ShowConfirm(const QString &text)
{
    if (IsUnattended()) {
        WriteUnattendedLine(text);
        // Nobody can answer in an unattended run, so the caller gets the same result as for "否".
        return false;
    }
    TFrmConfirmbox box(text);
    return box.exec() == TCommForm::mrOk;
}
