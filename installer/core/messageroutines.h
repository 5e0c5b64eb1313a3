#pragma once

#include <QString>

class QWidget;

// Plain system message boxes.

// An unattended run has nobody to answer a box: while it is on, every box
// below (and the installer's own message and confirm boxes) writes its text
// as one line to the error output instead, and every question is answered
// No.
void SetUnattended(bool unattended);
bool IsUnattended();
// The one line an unattended run writes instead of a box.
void WriteUnattendedLine(const QString &text);

// Yes/No question; true on Yes.
bool AskYesNo(QWidget *owner, const QString &caption, const QString &text);
// Information box with code in decimal as text under the application's title.
void ShowErrorCode(long code);
// Information box with text under the application's title; also from a
// background thread, which waits for the box to be answered.
void ShowPlainMessage(const QString &text);
