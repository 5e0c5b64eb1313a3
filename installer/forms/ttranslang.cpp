/*
 * Translates forms from a text resource chosen by a language number. The constructor splits the
 * resource into FAllStrList and, when asked, fills FMsgList from one section of it. TransFormLang
 * then sets the form's font and hands each line of the section named after the form's objectName
 * to applyLine, which finds the widget and decides what the value sets. Without the resource or
 * the section the texts stay as they are, but the font still changes.
 */
#include "forms/ttranslang.h"
#include "core/resourceroutines.h"

#include <QComboBox>
#include <QLabel>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWidget>

namespace
{

// The position is the language number, so the order must agree with kLangEnglish (0) and
// kLangChinese (8), and a new language belongs at the end. The code also names the resource to
// load.
const TLangInfo kLanguages[] = {
    {QStringLiteral("EN"), QStringLiteral("English"), QStringLiteral("Tahoma"), 9},
    {QStringLiteral("FR"), QStringLiteral("Français"), QStringLiteral("Tahoma"), 9},
    {QStringLiteral("GE"), QStringLiteral("Deutsch"), QStringLiteral("Tahoma"), 9},
    {QStringLiteral("JA"), QStringLiteral("日本語"), QStringLiteral("MS Mincho"), 9},
    {QStringLiteral("KO"), QStringLiteral("韓国語"), QStringLiteral("Tahoma"), 8},
    {QStringLiteral("RU"), QStringLiteral("русский"), QStringLiteral("Arial Narrow"), 9},
    {QStringLiteral("SP"), QStringLiteral("español"), QStringLiteral("Tahoma"), 9},
    {QStringLiteral("TU"), QStringLiteral("Türkçe"), QStringLiteral("Tahoma"), 9},
    {QStringLiteral("CH"), QStringLiteral("简体中文"), QStringLiteral("Tahoma"), 9},
    {QStringLiteral("HK"), QStringLiteral("繁體中文"), QStringLiteral("新細明體"), 9},
};
constexpr int kLanguageCount = sizeof kLanguages / sizeof kLanguages[0];

const QString kEnd = QStringLiteral("[End]");
const QString kVersion = QStringLiteral("[Version]");

// Lines of the section "[name]" up to "[End]".
QStringList section(const QStringList &lines, const QString &name)
{
    // The header must be the whole line, with the same case and no spaces around it. When "[End]"
    // is missing, the section runs to the end of the list.
    const int start = lines.indexOf(QLatin1Char('[') + name + QLatin1Char(']'));
    if (start < 0)
        return {};
    QStringList result;
    for (int i = start + 1; i < lines.size() && lines.at(i) != kEnd; ++i)
        result.append(lines.at(i));
    return result;
}

// The pieces of value that are followed by "|".
QStringList barPieces(const QString &value)
{
    // Text after the last bar is dropped: "Name|Size|" gives both captions, "Name|Size" only the
    // first. split() returns at least one piece even for an empty value, so there is one to
    // remove.
    QStringList pieces = value.split(QLatin1Char('|'));
    pieces.removeLast();
    return pieces;
}

void setColumns(QWidget *component, const QStringList &captions)
{
    if (auto *tree = qobject_cast<QTreeWidget *>(component)) {
        for (int i = 0; i < captions.size() && i < tree->columnCount(); ++i)
            tree->headerItem()->setText(i, captions.at(i));
    } else if (auto *table = qobject_cast<QTableWidget *>(component)) {
        // The loop stops at the shorter of the two lists, so other columns keep their headers. The
        // table owns the new items.
        for (int i = 0; i < captions.size() && i < table->columnCount(); ++i)
            table->setHorizontalHeaderItem(i, new QTableWidgetItem(captions.at(i)));
    }
}

void setStatusPanels(QWidget *component, const QStringList &captions)
{
    if (!qobject_cast<QStatusBar *>(component))
        return;
    // Captions are matched to the labels by position, so the order of the child labels in the
    // status bar must follow the language file.
    const QList<QLabel *> panels = component->findChildren<QLabel *>();
    for (int i = 0; i < captions.size() && i < panels.size(); ++i)
        panels.at(i)->setText(captions.at(i));
}

// The Qt property behind a language file's property name, "" when there is none.
QByteArray qtProperty(const QWidget *component, bool isForm, const QString &name)
{
    QByteArray property;
    if (name == QLatin1String("Caption"))
        property = isForm ? "windowTitle" : (component->inherits("QGroupBox") ? "title" : "text");
    else if (name == QLatin1String("Hint"))
        property = "toolTip";
    else
        property = (name.left(1).toLower() + name.mid(1)).toLatin1();
    // setProperty() with an unknown name would quietly add a dynamic property, so only existing
    // string properties pass: "ProgressText" becomes "progressText" and is dropped where the
    // widget has none.
    const int index = component->metaObject()->indexOfProperty(property.constData());
    if (index < 0 || component->metaObject()->property(index).type() != QVariant::String)
        return QByteArray();
    return property;
}

} // namespace

const TLangInfo &TTransLang::langInfo(int index)
{
    // Numbers out of range are clamped: -1 gives the first language and 10 the last.
    return kLanguages[qBound(0, index, kLanguageCount - 1)];
}

TTransLang::TTransLang(const QString &softVer, int lang, bool tranMsg)
    : FSoftVer(softVer), FLang(lang), FLangName(langInfo(lang).code)
{
    QString text;
    if (LoadResourceText(FLangName, QStringLiteral("Lang"), true, text))
        FAllStrList = text.split(QStringLiteral("\r\n"));
    if (!tranMsg)
        return;
    const QStringList lines = section(FAllStrList, QStringLiteral("TranMsg"));
    for (const QString &line : lines) {
        // Only the first '=' separates, so a value may hold more of them: "Key=a#$b=c" stores
        // "b=c" as the second line of Key's text. A repeated key keeps its last value.
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals >= 0)
            FMsgList.insert(
                line.left(equals),
                line.mid(equals + 1).replace(QStringLiteral("#$"), QStringLiteral("\r\n")));
    }
}

TTransLang::TTransLang(const TSoftInfo &softInfo, bool tranMsg)
    : TTransLang(softInfo.softVer, softInfo.lang, tranMsg)
{
}

QString TTransLang::translatedValue(const QString &raw) const
{
    QString value = raw;
    value.replace(QStringLiteral("#$"), QStringLiteral("\r\n"));
    // The marker and all that follows it give way to the version: "Setup[Version]" with version
    // 1.2 becomes "Setup 1.2".
    const int version = value.indexOf(kVersion);
    if (version >= 0)
        value = value.left(version) + QLatin1Char(' ') + FSoftVer;
    return value;
}

void TTransLang::TransFormLang(QWidget *form) const
{
    const TLangInfo &language = langInfo(FLang);
    QFont formFont = form->font();
    formFont.setFamily(language.fontName);
    formFont.setPointSize(language.fontSize);
    form->setFont(formFont);
    const QStringList lines = section(FAllStrList, form->objectName());
    for (const QString &line : lines)
        applyLine(form, line);
}

void TTransLang::applyLine(QWidget *form, const QString &line) const
{
    // The four characters before the first '=' are the code and the rest is the widget's name:
    // "lblTitleText=Hi" gives "lblTitle" and "Text". Below 5 there would be no room for a name.
    const int equals = line.indexOf(QLatin1Char('='));
    if (equals < 5)
        return;
    const QString name = line.left(equals - 4);
    const QString code = line.mid(equals - 4, 4);
    const QString value = translatedValue(line.mid(equals + 1));
    const bool isForm = name.startsWith(QStringLiteral("Frm"), Qt::CaseInsensitive);
    QWidget *component = isForm ? form : form->findChild<QWidget *>(name);
    if (!component)
        return;

    // Codes are cut or shortened property names. "Text" means the caption unless the name starts
    // with "edt"; a code not listed here, such as "Hint", is used as it stands.
    QString property = code;
    if (code == QLatin1String("Text"))
        property = name.startsWith(QLatin1String("edt")) ? QStringLiteral("Text")
                                                         : QStringLiteral("Caption");
    else if (code == QLatin1String("Widt"))
        property = QStringLiteral("Width");
    else if (code == QLatin1String("Prog"))
        property = QStringLiteral("ProgressText");
    else if (code == QLatin1String("URLL"))
        property = QStringLiteral("URL");

    // The order of the cases matters: lists, width and position are settled by code before the
    // widget's class is looked at, so that "Left" moves a text editor instead of replacing its
    // contents.
    if (code == QLatin1String("Colu")) {
        setColumns(component, barPieces(value));
    } else if (code == QLatin1String("SBar")) {
        setStatusPanels(component, barPieces(value));
    } else if (code == QLatin1String("Comb")) {
        if (auto *combo = qobject_cast<QComboBox *>(component)) {
            // Refilling loses the current choice, so an item has to be selected after the form is
            // translated.
            combo->clear();
            combo->addItems(barPieces(value));
        }
    } else if (property == QLatin1String("Width")) {
        // Width and Left are offsets, not absolute values: 20 turns a width of 100 into 120, and
        // text that is no number counts as 0. Each further translation of the same form adds them
        // again.
        component->resize(component->width() + value.toInt(), component->height());
    } else if (property == QLatin1String("Left")) {
        component->move(component->x() + value.toInt(), component->y());
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(component)) {
        memo->setPlainText(value);
    } else if (auto *rich = qobject_cast<QTextEdit *>(component)) {
        rich->setPlainText(value);
    } else {
        const QByteArray qtName = qtProperty(component, isForm, property);
        if (!qtName.isEmpty())
            component->setProperty(qtName.constData(), value);
    }
    // A widget with a font of its own does not take over the form's family, so it is set here;
    // size and weight stay the widget's own.
    if (component != form) {
        QFont font = component->font();
        font.setFamily(form->font().family());
        component->setFont(font);
    }
}
