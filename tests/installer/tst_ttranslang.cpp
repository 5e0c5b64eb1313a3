/*
 * Runs the translator over a small form and compares every kind of control with fixed texts, so
 * the expected values here mirror the language resource and must change together with it. TestForm
 * fills its controls with placeholder texts first, which lets a test tell a translated property
 * from an untouched one. The later tests check message lookup, a language that has no resource,
 * and a real dialog.
 */
#include "forms/tfrmmsgbox.h"
#include "forms/ttextimagebutton.h"
#include "forms/ttranslang.h"
#include "support/testenvironment.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

// A form with one control of each kind the language lines address.
class TestForm : public QWidget
{
public:
    // The child widgets are created by the member initialisers below, which run before this body,
    // so the pointers are already valid here. The object names matter: the tests expect texts that
    // reach each control by its name.
    TestForm()
    {
        setObjectName(QStringLiteral("FrmTest"));
        setWindowTitle(QStringLiteral("design"));
        lblInfo->setObjectName(QStringLiteral("lblInfo"));
        edtPath->setObjectName(QStringLiteral("edtPath"));
        lvFiles->setObjectName(QStringLiteral("lvFiles"));
        lvFiles->setHeaderLabels(
            {QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c3")});
        cbType->setObjectName(QStringLiteral("cbType"));
        // The box starts with one placeholder item. After translation the test expects two items
        // with "two" in second place, so the count shows that the list was really filled.
        cbType->addItem(QStringLiteral("design"));
        btnGo->setObjectName(QStringLiteral("btnGo"));
        // Left 30 and width 80 are the base for the relative values: the test expects 25 and 100,
        // so the language lines move the button by -5 and widen it by 20. Top and height must stay
        // at 10 and 25.
        btnGo->setGeometry(30, 10, 80, 25);
        gbBox->setObjectName(QStringLiteral("gbBox"));
        lblInfo->setText(QStringLiteral("design"));
    }
    QLabel *lblInfo = new QLabel(this);
    QLineEdit *edtPath = new QLineEdit(this);
    QTreeWidget *lvFiles = new QTreeWidget(this);
    QComboBox *cbType = new QComboBox(this);
    QPushButton *btnGo = new QPushButton(this);
    QGroupBox *gbBox = new QGroupBox(this);
};

class TestTTransLang : public QObject
{
    Q_OBJECT

private slots:
    void translatesTheFormsSection()
    {
        TestForm form;
        TTransLang(QStringLiteral("1.00"), TTransLang::kLangChinese, false).TransFormLang(&form);
        QCOMPARE(form.windowTitle(), QStringLiteral("标题"));
        // Everything from "[Version]" on becomes a blank and the version.
        QCOMPARE(form.lblInfo->text(), QStringLiteral("A\r\nB  1.00"));
        QCOMPARE(form.edtPath->text(), QStringLiteral("/opt/x"));
        // Only pieces followed by "|" are used.
        QCOMPARE(form.lvFiles->headerItem()->text(0), QStringLiteral("Name"));
        // The second column keeps its placeholder, because its piece of the line is not closed by
        // a separator.
        QCOMPARE(form.lvFiles->headerItem()->text(1), QStringLiteral("c2"));
        QCOMPARE(form.cbType->count(), 2);
        QCOMPARE(form.cbType->itemText(1), QStringLiteral("two"));
        QCOMPARE(form.btnGo->toolTip(), QStringLiteral("Go\r\nnow"));
        // Width and Left are relative.
        QCOMPARE(form.btnGo->geometry(), QRect(25, 10, 100, 25));
        QCOMPARE(form.gbBox->title(), QStringLiteral("Group"));
        QCOMPARE(form.font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(form.font().pointSize(), 9);
        // The form gives the label no font of its own, so this shows that the form's font reaches
        // its children as well.
        QCOMPARE(form.lblInfo->font().family(), QStringLiteral("Tahoma"));
    }

    void messagesOnlyWhenAskedFor()
    {
        TSoftInfo info;
        info.softVer = QStringLiteral("2.0");
        info.lang = TTransLang::kLangChinese;
        QCOMPARE(TTransLang(info, true).msg(QStringLiteral("msgHello")),
                 QStringLiteral("Hello\r\nWorld"));
        // With the flag off the same key yields an empty string instead of an error, so a caller
        // that forgets the flag shows blank text.
        QCOMPARE(TTransLang(info, false).msg(QStringLiteral("msgHello")), QString());
    }

    void aLanguageWithoutResourceOnlySetsTheFont()
    {
        TestForm form;
        // Language 3 still has a font entry, so the font changes to MS Mincho while all
        // placeholder texts stay.
        TTransLang(QStringLiteral("1.00"), 3, false).TransFormLang(&form);
        QCOMPARE(form.lblInfo->text(), QStringLiteral("design"));
        QCOMPARE(form.windowTitle(), QStringLiteral("design"));
        QCOMPARE(form.font().family(), QStringLiteral("MS Mincho"));
        QCOMPARE(TTransLang::langInfo(4).fontSize, 8);
        QCOMPARE(TTransLang::langInfo(9).code, QStringLiteral("HK"));
    }

    void dialogsAreTranslatedWhenCreated()
    {
        TFrmMsgBox box(QStringLiteral("message"));
        // The test never calls the translator itself: finding "OK" on the button shows that the
        // dialog's constructor does it.
        QCOMPARE(box.findChild<TTextImageButton *>(QStringLiteral("btnOK"))->text(),
                 QStringLiteral("OK"));
        // The message is set after the translation.
        QCOMPARE(box.findChild<QLabel *>(QStringLiteral("lblMsg"))->text(),
                 QStringLiteral("message"));
    }
};

MIRELCAP_TEST_MAIN(TestTTransLang)
#include "tst_ttranslang.moc"
