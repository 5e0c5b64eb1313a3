#include "forms/tfrmconfirmbox.h"
#include "core/messageroutines.h"
#include "core/resourceroutines.h"
#include "forms/dialogstyle.h"

#include "ui_tfrmconfirmbox.h"

#include <QStyle>

TFrmConfirmbox::TFrmConfirmbox(const QString &msg, bool yesIsDefault)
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
    // The highlighted (dark) picture marks the answer Return gives.
    TTextImageButton *const highlighted = yesIsDefault ? ui->btnYes : ui->btnNo;
    TTextImageButton *const light = yesIsDefault ? ui->btnNo : ui->btnYes;
    highlighted->loadPictures(QStringLiteral("btn_msg_"));
    light->loadPictures(QStringLiteral("btn_empty_"));
    highlighted->setProperty("highlighted", true);
    light->setProperty("highlighted", false);
    // The light button shows a white caption only on its hover picture.
    const auto hover = [this, light](bool on) {
        light->setProperty("hover", on);
        style()->unpolish(light);
        style()->polish(light);
    };
    connect(light, &TTextImageButton::mouseEntered, this, [hover]() { hover(true); });
    connect(light, &TTextImageButton::mouseLeft, this, [hover]() { hover(false); });
    connect(ui->btnYes, &TTextImageButton::clicked, this, [this]() { done(mrOk); });
    setDefaultButton(highlighted);
    connect(ui->btnNo, &TTextImageButton::clicked, this, [this]() { done(mrCancel); });
    finishCreate();
    ui->lblMsg->setText(msg);
    DialogStyle::fitToMessage(this, ui->imgMain, ui->lblMsg);
}

TFrmConfirmbox::~TFrmConfirmbox()
{
    delete ui;
}

bool ShowConfirm(const QString &text, bool yesIsDefault)
{
    if (IsUnattended()) {
        WriteUnattendedLine(text);
        return false;
    }
    TFrmConfirmbox box(text, yesIsDefault);
    return box.exec() == TCommForm::mrOk;
}
