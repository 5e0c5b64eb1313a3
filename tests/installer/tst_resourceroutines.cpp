/*
 * Exercises the lookup of resources by name and type, their extraction to a file, and the handing
 * of a file or page to the desktop. One temporary folder is shared by the tests: it holds the
 * replacement opener in bin, the extracted settings and the script that gets opened. The opener
 * has to be in place before any test opens something, which is why it is written in the set-up
 * step that runs once, ahead of all tests.
 */
#include "core/installererror.h"
#include "core/resourceroutines.h"
#include "core/shellroutines.h"
#include "support/testenvironment.h"
#include "testfiles.h"

// Resources of the program and the desktop's handler for files and pages.
class TestResourceRoutines : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // A stand-in for the desktop's opener that notes what it was asked.
        QVERIFY(writeFile(m_dir.filePath("bin/xdg-open"),
                          "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/opened.log\"\n",
                          true));
        // The folder goes in front of the old PATH, so the script wins over an installed xdg-open;
        // the rest stays reachable because the script itself needs dirname.
        qputenv("PATH", QFile::encodeName(m_dir.filePath("bin")) + ":" + qgetenv("PATH"));
    }

    void extractReplacesTheFile()
    {
        const QString path = m_dir.filePath("settings.json");
        QVERIFY(writeFile(path, "an older and much longer file than the resource itself, which "
                                "is the product's settings block in JSON form; the end stays?"));
        QVERIFY(ExtractResourceToFile(QStringLiteral("ConfigFile"), QStringLiteral("File"), path));
        // The resource path is in lower case while the call above asks for "ConfigFile" and
        // "File", so this also shows that names are matched without regard to case.
        QFile resource(QStringLiteral(":/file/configfile"));
        QVERIFY(resource.open(QIODevice::ReadOnly));
        QCOMPARE(fileBytes(path), resource.readAll());
        // A missing resource still deletes the old file first.
        QVERIFY(!ExtractResourceToFile(QStringLiteral("zipfile"), QStringLiteral("file"), path));
        QVERIFY(!QFile::exists(path));
    }

    void missingResources()
    {
        QVERIFY(ResourceExists(QStringLiteral("MSGBOX"), QStringLiteral("file")));
        QVERIFY(!ResourceExists(QStringLiteral("msgbox"), QStringLiteral("lang")));
        QString text = QStringLiteral("kept");
        QVERIFY(!LoadResourceText(QStringLiteral("none"), QStringLiteral("file"), true, text));
        QPixmap picture;
        LoadPngResource(picture, QStringLiteral("icon_warn"), QStringLiteral("file"));
        QCOMPARE(picture.size(), QSize(40, 40));
        QString message;
        try {
            // The settings exist but are not a picture, which has to raise an InstallerError. An
            // empty message afterwards means that nothing was thrown.
            LoadPngResource(picture, QStringLiteral("configfile"), QStringLiteral("file"));
        } catch (const InstallerError &error) {
            message = error.text();
        }
        QVERIFY(!message.isEmpty());
    }

    void openHandsFilesAndPagesToTheDesktop()
    {
        const QString file = m_dir.filePath("after install.sh");
        QVERIFY(writeFile(file, "#!/bin/sh\n", true));
        ShellOpenFile(file);
        OpenInShell(QStringLiteral("http://www.tavrix.net/tutorial.html?ver=3.3.0&from=abc.exe"));
        // The two openers run side by side; their notes may come in any order.
        const auto opened = [this]() {
            QStringList lines = fileText(m_dir.filePath("bin/opened.log")).split('\n');
            lines.sort();
            return lines;
        };
        // Each note ends with a line break, so splitting two notes gives three pieces, the last
        // one empty. Sorting puts the empty piece first, then "file:", then "http:", which is the
        // order expected here.
        QTRY_COMPARE_WITH_TIMEOUT(
            opened(),
            (QStringList{"", QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded),
                         "http://www.tavrix.net/tutorial.html?ver=3.3.0&from=abc.exe"}),
            30000);
    }
};

MIRELCAP_TEST_MAIN(TestResourceRoutines)
#include "tst_resourceroutines.moc"
