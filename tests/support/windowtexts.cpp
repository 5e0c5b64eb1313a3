/*
 * Gathers the texts of a window's widgets and measures whether they fit. of() takes hidden widgets
 * in as well, while cutOff() looks at visible ones: labels are laid out again in a text document,
 * buttons and combo boxes are held against the text area their style gives them. check() therefore
 * shows the window before it measures, then either compares named texts or runs both scans.
 */
#include "support/windowtexts.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTextDocument>
#include <QTest>
#include <QTextEdit>
#include <QWidget>
#include <QtMath>

namespace
{

// A label's or button's text, or a message shown in a text box. Line edits
// hold the user's data (folders, the watermark), not the program's texts.
QString textOf(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (const auto *edit = qobject_cast<const QTextEdit *>(widget))
        return edit->toPlainText();
    return {};
}

QStringList ownTexts(const QWidget *widget)
{
    QStringList texts;
    if (widget->isWindow())
        texts << widget->windowTitle();
    texts << widget->toolTip() << textOf(widget);
    if (const auto *box = qobject_cast<const QComboBox *>(widget))
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
    // Missing titles, tooltips and texts come as empty strings, which would otherwise be listed as
    // texts of the widget.
    texts.removeAll(QString());
    return texts;
}

// The width and height text takes in font: on one line per line break, or
// wrapped within width (anywhere too when a word does not fit).
QSize room(const QString &text, bool rich, const QFont &font, int width, bool wrap, bool anywhere)
{
    // Lays the text out in a document of its own, without the default margin, which would count as
    // needed space. Sizes are rounded up, so a part of a pixel counts as a whole one.
    QTextDocument document;
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(!wrap      ? QTextOption::NoWrap
                       : anywhere ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                  : QTextOption::WordWrap);
    document.setDefaultTextOption(option);
    if (rich)
        document.setHtml(text);
    else
        document.setPlainText(text);
    // A width of -1 sets no limit, and the ideal width is then that of the longest line. When
    // wrapping, a word wider than the limit still pushes the ideal width beyond it, which is how
    // labelCutOff() notices it.
    document.setTextWidth(wrap ? width : -1);
    return QSize(qCeil(document.idealWidth()), qCeil(document.size().height()));
}

QString labelCutOff(const QLabel *label)
{
    const int margin = label->margin();
    // contentsRect() leaves out the frame but not the label's margin: 100 pixels with a margin of
    // 4 leave 92 for the text.
    const QRect inside = label->contentsRect().adjusted(margin, margin, -margin, -margin);
    // Asked by class name, so this code needs no header of that class; such a label counts as
    // wrapping even when wordWrap() is off.
    const bool anywhere = label->inherits("WrappingLabel");
    const bool wrap = label->wordWrap() || anywhere;
    // Follows QLabel's own choice for automatic text, so that tags are not measured as visible
    // characters.
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    const QSize needed = room(label->text(), rich, label->font(), inside.width(), wrap, anywhere);
    // A label that does not wrap is one line high by design; only its
    // width can cut it off.
    if (needed.width() <= inside.width() && (!wrap || needed.height() <= inside.height()))
        return {};
    return QStringLiteral("%1 \"%2\" needs %3x%4, has %5x%6")
        .arg(label->objectName(), label->text())
        .arg(needed.width())
        .arg(needed.height())
        .arg(inside.width())
        .arg(inside.height());
}

QString widthProblem(const QWidget *widget, const QString &text, int width)
{
    // Measured as a single line in the widget's own font; a text exactly as wide as its room still
    // fits.
    const int needed = widget->fontMetrics().horizontalAdvance(text);
    if (needed <= width)
        return {};
    return QStringLiteral("%1 \"%2\" needs %3, has %4")
        .arg(widget->objectName(), text)
        .arg(needed)
        .arg(width);
}

// A push button's text lies within its style's padding, beside its icon.
int textWidthIn(const QAbstractButton *button)
{
    if (!qobject_cast<const QPushButton *>(button))
        return button->contentsRect().width();
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QRect contents =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    // An icon takes its width and a gap of 4: with contents of 100 and an icon of 16, 80 remain
    // for the text.
    return contents.width() - (button->icon().isNull() ? 0 : button->iconSize().width() + 4);
}

// Where a combo box shows its current item.
int textWidthIn(const QComboBox *box)
{
    // The style works out the edit field from the box's size and state, and from whether it can be
    // edited, so the option must carry these.
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    return box->style()
        ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box)
        .width();
}

} // namespace

namespace WindowTexts
{

QStringList of(const QWidget *window)
{
    QStringList texts;
    // findChildren() returns descendants at every depth but not the window itself, which is
    // therefore put in first.
    QList<const QWidget *> widgets{window};
    for (const QWidget *child : window->findChildren<QWidget *>())
        widgets << child;
    for (const QWidget *widget : widgets)
        for (const QString &text : ownTexts(widget))
            texts << widget->objectName() + QStringLiteral(": ") + text;
    return texts;
}

QStringList chinese(const QStringList &texts)
{
    // The ranges take in CJK punctuation and full-width forms besides the ideographs, so a lone
    // full-width comma counts as Chinese. The expression is static, to be built once.
    static const QRegularExpression han(QStringLiteral("[\\x{3000}-\\x{303F}\\x{3400}-\\x{9FFF}"
                                                       "\\x{F900}-\\x{FAFF}\\x{FF00}-\\x{FFEF}]"));
    return texts.filter(han);
}

QString shownBy(const QWidget *window, const QString &objectName)
{
    // findChild() would not find the window itself, so its own name is handled first.
    if (window->objectName() == objectName)
        return window->windowTitle();
    const auto *widget = window->findChild<const QWidget *>(objectName);
    // A text naming the missing widget makes the comparison in check() fail with its cause in
    // view.
    if (!widget)
        return QStringLiteral("(no widget %1)").arg(objectName);
    if (const auto *box = qobject_cast<const QComboBox *>(widget)) {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items.join(QLatin1Char('|'));
    }
    const QString text = textOf(widget);
    return text.isEmpty() ? widget->toolTip() : text;
}

QStringList cutOff(const QWidget *window)
{
    QStringList problems;
    for (const QLabel *label : window->findChildren<QLabel *>())
        if (label->isVisible() && !label->text().isEmpty())
            problems << labelCutOff(label);
    for (const QAbstractButton *button : window->findChildren<QAbstractButton *>())
        if (button->isVisible() && !button->text().isEmpty())
            problems << widthProblem(button, button->text(), textWidthIn(button));
    // Each item is measured, not just the current one, since the user may choose another. The edit
    // field's width is the same for them all.
    for (const QComboBox *box : window->findChildren<QComboBox *>())
        if (box->isVisible())
            for (int i = 0; i < box->count(); ++i)
                problems << widthProblem(box, box->itemText(i), textWidthIn(box));
    // What fits has added an empty string above; these go, so an empty list means that nothing is
    // cut off.
    problems.removeAll(QString());
    return problems;
}

void check(const Opener &open, bool chinese, const Shown &shownInChinese)
{
    // Holds the window for the whole check; the plain pointer below merely borrows it.
    const std::shared_ptr<QWidget> shownWindow = open();
    const QWidget *window = shownWindow.get();
    shownWindow->show();
    // A failing QVERIFY or QCOMPARE returns from check() alone: the calling test function goes on
    // with its next statement, though the test is marked as failed.
    QVERIFY(QTest::qWaitForWindowExposed(shownWindow.get()));
    if (chinese) {
        for (auto shown = shownInChinese.cbegin(); shown != shownInChinese.cend(); ++shown)
            QCOMPARE(shownBy(window, shown.key()), shown.value());
        return;
    }
    // The qualified name is needed, as the parameter chinese hides the function here.
    const QStringList left = WindowTexts::chinese(of(window));
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char('\n'))));
    const QStringList cut = cutOff(window);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

} // namespace WindowTexts
