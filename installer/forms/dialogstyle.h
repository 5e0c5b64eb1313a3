#pragma once

class QDialog;
class QLabel;
class TImgBtn;

// The look the installer's message and confirm boxes share: borderless, the
// "msgbox" background, the close picture (result 2) and their style sheet.
namespace DialogStyle
{

void apply(QDialog *dialog, QLabel *background, TImgBtn *closeButton);

} // namespace DialogStyle
