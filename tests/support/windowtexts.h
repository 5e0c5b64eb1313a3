#pragma once

#include <QMap>
#include <QMetaType>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

// What a window shows the user, for the tests of its language.
namespace WindowTexts
{

// Every text the window and its widgets show, hidden ones included: window
// titles, texts of labels and buttons, messages in text boxes, combo-box
// items and tooltips; each as "<object name>: <text>".
QStringList of(const QWidget *window);

// Those of texts that hold a Chinese character.
QStringList chinese(const QStringList &texts);

// The text a widget of the window shows: a label's or button's text or a
// text box's message, else its tooltip; a combo box's items joined by "|";
// the window's title for the window's own name.
QString shownBy(const QWidget *window, const QString &objectName);

// The visible labels, buttons and combo-box items of the window whose text
// does not fit them (a label wraps its text only when it is set to), with
// what they need and have.
QStringList cutOff(const QWidget *window);

// Makes a window of a program for its rows; the texts its widgets (by
// object name) show in Chinese.
using Opener = std::function<std::shared_ptr<QWidget>()>;
using Shown = QMap<QString, QString>;

// The check of a window shown in the test's language: in Chinese, the texts
// of the named widgets exactly; otherwise no Chinese left and nothing cut
// off. A failure is the test function's.
void check(const Opener &open, bool chinese, const Shown &shownInChinese);

} // namespace WindowTexts

Q_DECLARE_METATYPE(WindowTexts::Opener)
