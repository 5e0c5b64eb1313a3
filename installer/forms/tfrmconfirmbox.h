#pragma once

#include "forms/tcommlangform.h"

namespace Ui
{
class TFrmConfirmbox;
}

// The installer's yes/no box: "是" closes with 1, "否", the close picture
// and Esc with 2.
class TFrmConfirmbox : public TCommLangForm
{
    Q_OBJECT
public:
    explicit TFrmConfirmbox(const QString &msg);
    ~TFrmConfirmbox() override;

private:
    Ui::TFrmConfirmbox *ui;
};

// Asks text in a TFrmConfirmbox modally; true on "是".
bool ShowConfirm(const QString &text);
