#pragma once

#include <QString>

class QWidget;

// Plain system message boxes.

// Yes/No question; true on Yes.
bool AskYesNo(QWidget *owner, const QString &caption, const QString &text);
// Information box with code in decimal as text under the application's title.
void ShowErrorCode(long code);
// Information box with text under the application's title.
void ShowPlainMessage(const QString &text);
