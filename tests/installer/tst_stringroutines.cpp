/*
 * Pins down the small text helpers: replacing text, splitting at a character, splitting a list of
 * file patterns, searching and taking the last character. Most tests are tables of inputs and
 * expected results, with rows for empty input and for a separator that is absent or comes last.
 * Results passed back through parameters start with a marker value, so the tests can tell a
 * cleared result from one that was not touched.
 */
#include "core/stringroutines.h"
#include "support/testenvironment.h"

class TestStringRoutines : public QObject
{
    Q_OBJECT

private slots:
    void replaceText_data()
    {
        QTest::addColumn<QString>("s");
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<QString>("expected");
        // The replacement is "3.3" in all rows, so "a[Version]b[Version]" becomes "a3.3b3.3".
        QTest::newRow("every occurrence") << "a[Version]b[Version]"
                                          << "[Version]" << true << "a3.3b3.3";
        QTest::newRow("case kept apart") << "[version]"
                                         << "[Version]" << true << "[version]";
        QTest::newRow("case ignored") << "x[VERSION]y[version]"
                                      << "[Version]" << false << "x3.3y3.3";
        QTest::newRow("nothing to find") << "abc"
                                         << "[from]" << false << "abc";
        // An empty search text matches at every position, so a plain replace would scatter "3.3"
        // through the text; it has to leave the text as it is.
        QTest::newRow("empty old text") << "abc"
                                        << "" << false << "abc";
    }
    void replaceText()
    {
        QFETCH(QString, s);
        QFETCH(QString, oldText);
        QFETCH(bool, caseSensitive);
        QFETCH(QString, expected);
        QCOMPARE(ReplaceText(s, oldText, QStringLiteral("3.3"), caseSensitive), expected);
    }

    void splitAtChar_data()
    {
        QTest::addColumn<QString>("s");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        // The split is at the first underscore and drops it; later ones stay in the right part.
        QTest::newRow("first underscore") << "setup_abc_x.exe"
                                          << "setup"
                                          << "abc_x.exe";
        // Without the separator the whole text goes to the left part and the right part is
        // emptied.
        QTest::newRow("none") << "setup.exe"
                              << "setup.exe"
                              << "";
        QTest::newRow("at the end") << "setup_"
                                    << "setup"
                                    << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void splitAtChar()
    {
        QFETCH(QString, s);
        QFETCH(QString, left);
        QFETCH(QString, right);
        // Both start as "old", so a split that leaves one of them unset fails the comparison, even
        // in the rows that expect an empty part.
        QString gotLeft = QStringLiteral("old");
        QString gotRight = QStringLiteral("old");
        SplitAtChar(s, QLatin1Char('_'), gotLeft, gotRight);
        QCOMPARE(gotLeft, left);
        QCOMPARE(gotRight, right);
    }

    void splitToList_data()
    {
        QTest::addColumn<QString>("s");
        QTest::addColumn<QStringList>("expected");
        // The leading "*" of each pattern is dropped, so "*.abc" becomes the plain extension
        // ".abc".
        QTest::newRow("two extensions") << "*.abc|*.def" << QStringList{".abc", ".def"};
        // The bar separates entries rather than ending them, so "*.abc|" has two: ".abc" and an
        // empty one. Code that walks the list has to expect the empty entry.
        QTest::newRow("trailing bar keeps an empty entry") << "*.abc|" << QStringList{".abc", ""};
        QTest::newRow("one") << "*.abc" << QStringList{".abc"};
        QTest::newRow("empty leaves the list alone") << "" << QStringList{"kept"};
    }
    void splitToList()
    {
        QFETCH(QString, s);
        QFETCH(QStringList, expected);
        // Text that is not empty replaces this entry instead of adding to it; empty text leaves it
        // in place.
        QStringList list{QStringLiteral("kept")};
        SplitToList(list, s, QStringLiteral("|"));
        QCOMPARE(list, expected);
    }

    void containsTextAnywhere()
    {
        // The text to look for comes first and the text to search second. A match need not be at
        // the start, and case counts, so this is not a test of an address's scheme.
        QVERIFY(ContainsText("https://", "https://host/a.zip"));
        QVERIFY(ContainsText("https://", "http://host/?next=https://other"));
        QVERIFY(!ContainsText("https://", "HTTPS://host"));
        QCOMPARE(LastChar(QStringLiteral("C:\\A\\")), QStringLiteral("\\"));
        // An empty text has no last character; the answer is an empty text, so callers may compare
        // it without a check of their own.
        QCOMPARE(LastChar(QString()), QString());
    }
};

MIRELCAP_TEST_MAIN(TestStringRoutines)
#include "tst_stringroutines.moc"
