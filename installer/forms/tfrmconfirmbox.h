#pragma once

#include "forms/tcommlangform.h"

namespace Ui
{
class TFrmConfirmbox;
}

// The installer's yes/no box: "是" closes with 1, "否", the close picture
// and Esc with 2. The default answer (Return) is the highlighted button:
// "否" unless yesIsDefault.
class TFrmConfirmbox : public TCommLangForm
{
    Q_OBJECT
public:
    explicit TFrmConfirmbox(const QString &msg, bool yesIsDefault = false);
    ~TFrmConfirmbox() override;

private:
    Ui::TFrmConfirmbox *ui;
};

// Asks text in a TFrmConfirmbox modally; true on "是". A question whose
// "是" deletes or overwrites keeps "否" as its default.
bool ShowConfirm(const QString &text, bool yesIsDefault = false);
