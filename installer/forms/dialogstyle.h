#pragma once

class QDialog;
class QLabel;
class TImgBtn;

// The look the installer's message and confirm boxes share: borderless, the
// "msgbox" background, the close picture (result 2) and their style sheet.
namespace DialogStyle
{

void apply(QDialog *dialog, QLabel *background, TImgBtn *closeButton);
// Makes the dialog as tall as its message needs (a long path wraps onto
// further lines): the message grows, what lies below it moves down, the
// background and the borders stretch between.
void fitToMessage(QDialog *dialog, QLabel *background, QLabel *message);

} // namespace DialogStyle
