#pragma once

#include "forms/tcommlangform.h"

namespace Ui
{
class TFrmMsgBox;
}

// The installer's message box: a text, a warning icon and "确定".
class TFrmMsgBox : public TCommLangForm
{
    Q_OBJECT
public:
    explicit TFrmMsgBox(const QString &msg);
    ~TFrmMsgBox() override;

private:
    Ui::TFrmMsgBox *ui;
};

// Shows text in a TFrmMsgBox modally.
void ShowMsgBox(const QString &text);
