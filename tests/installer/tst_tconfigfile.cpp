/*
 * Checks how the installer's settings are read from JSON: the block built into the program,
 * place-holders for the user's folders, the list of extensions, missing keys and broken text. Most
 * tests write a small JSON text, construct the settings object from it and read its fields, since
 * the constructor does all the work and throws an InstallerError when it must refuse. The expected
 * folders are asked from Qt at run time, so they follow the environment that the test runs in.
 */
#include "core/installererror.h"
#include "core/resourceroutines.h"
#include "core/tconfigfile.h"
#include "support/testenvironment.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace
{

// Builds the text from a map, so the tests need not escape quotes and backslashes for JSON by
// hand.
QString json(const QVariantMap &values)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(values)).toJson());
}

QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString configFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

} // namespace

class TestTConfigFile : public QObject
{
    Q_OBJECT

private slots:
    void shippedSettings()
    {
        QString text;
        QVERIFY(ResourceExists(QStringLiteral("CONFIGFILE"), QStringLiteral("FILE")));
        QVERIFY(LoadResourceText(QStringLiteral("configfile"), QStringLiteral("file"), true, text));
        // The carriage return shows that line ends reach the caller as they are stored, without
        // being converted.
        QVERIFY(text.endsWith(QStringLiteral("}\r\n")));
        const TConfigFile config(text);
        QCOMPARE(config.Title, QStringLiteral("Tavrix录屏软件"));
        QCOMPARE(config.SoftId, QStringLiteral("tvxvideorecord_win"));
        QCOMPARE(config.Version, QStringLiteral("3.3.0"));
        QCOMPARE(config.Description, QStringLiteral("-永久免费、无广告的录屏软件"));
        QCOMPARE(config.MainProg, QStringLiteral("Mirelcap"));
        QCOMPARE(config.MainProgPath, QStringLiteral("/"));
        QCOMPARE(config.RegDllName, QStringLiteral("audio_sniffer.dll"));
        QVERIFY(!config.XPSupported);
        QVERIFY(!config.DotNetCheck);
        QVERIFY(config.AssociatedExts.isEmpty());
        QVERIFY(config.FromSource.isEmpty());
        // The roaming folder is the configuration folder: the folder the
        // uninstaller empties is never the default install folder.
        QCOMPARE(config.ConfigPathForUinstall, configFolder() + QStringLiteral("/Tavrix录屏软件"));
        // The install flow joins these without separators of its own.
        QCOMPARE(QStringLiteral("/opt/A") + config.MainProgPath + config.MainProg,
                 QStringLiteral("/opt/A/Mirelcap"));
    }

    void expansion_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        const QString data = dataFolder();
        const QString config = configFolder();
        // Two things happen to the value: the place-holder becomes the configuration folder, and
        // the backslash after it becomes a slash.
        QTest::newRow("lower case") << "%appdata%\\Prod" << config + "/Prod";
        QTest::newRow("upper case") << "%APPDATA%\\Prod" << config + "/Prod";
        // The local variant leads to the data folder instead. The two must not be mixed up,
        // because one name contains most of the other.
        QTest::newRow("mixed case local") << "%LocalAppData%\\Prod\\cfg" << data + "/Prod/cfg";
        // Both place-holders are replaced within one value, each by its own folder; the bar is
        // ordinary text here.
        QTest::newRow("both") << "%appdata%|%localappdata%" << config + "|" + data;
        QTest::newRow("no place-holder") << "/var/tmp/x"
                                         << "/var/tmp/x";
        // An empty value must not turn into a folder, since this path names what the uninstaller
        // empties.
        QTest::newRow("empty stays empty") << ""
                                           << "";
    }
    void expansion()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        // XPSupported is given although it does not matter here, because settings without it are
        // refused.
        const TConfigFile config(json({{"XPSupported", false}, {"ConfigPathForUinstall", value}}));
        QCOMPARE(config.ConfigPathForUinstall, expected);
    }

    void noDataFolderFailsWithAFixedText()
    {
        // A data folder that cannot be created (a file is in its way).
        const QString blocked = QDir::homePath() + QStringLiteral("/blocked");
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // What stays behind is an ordinary file, so a folder "config" cannot be made below it.
        file.close();
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        // Qt reads this variable when the folder is asked for, so the change takes effect at once
        // in the running process.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocked + QStringLiteral("/config")));
        QString message;
        try {
            TConfigFile config(
                json({{"XPSupported", true}, {"ConfigPathForUinstall", "%appdata%"}}));
        } catch (const InstallerError &error) {
            message = error.text();
        }
        // Without the place-holder no folder is asked for.
        const TConfigFile plain(json({{"XPSupported", true}, {"ConfigPathForUinstall", ""}}));
        // Put back before the comparison, because a failed QCOMPARE leaves the function at once
        // and later tests would run with the blocked folder.
        qputenv("XDG_CONFIG_HOME", saved);
        QCOMPARE(message, QStringLiteral("Error get getSysAppDataDir"));
    }

    void associatedExts_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("expected");
        // An empty value gives a list with no entries, whereas a trailing bar below gives one
        // entry that is empty.
        QTest::newRow("empty") << "" << QStringList();
        QTest::newRow("two") << "*.abc|*.def" << QStringList{".abc", ".def"};
        QTest::newRow("trailing bar") << "*.abc|" << QStringList{".abc", ""};
        QTest::newRow("one") << "*.abc" << QStringList{".abc"};
    }
    void associatedExts()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, expected);
        const TConfigFile config(json({{"XPSupported", false}, {"AssociatedExts", value}}));
        QCOMPARE(config.AssociatedExts, expected);
    }

    void absentKeysAndBooleans()
    {
        // The text "true" counts as true, not just the JSON value. Absent keys give false or an
        // empty text without an error, and the backslashes of the program path become slashes.
        const TConfigFile config(json({{"XPSupported", "true"}, {"MainProgPath", "\\bin\\"}}));
        QVERIFY(config.XPSupported);
        QVERIFY(!config.DotNetCheck);
        QCOMPARE(config.Title, QString());
        QCOMPARE(config.ProductURL, QString());
        QCOMPARE(config.MainProgPath, QStringLiteral("/bin/"));
        // The number 0 is accepted as false: the key has to be present, but need not be a JSON
        // boolean.
        const TConfigFile checked(json({{"XPSupported", 0}, {"DotNetCheck", true}}));
        QVERIFY(!checked.XPSupported);
        QVERIFY(checked.DotNetCheck);
    }

    void brokenSettingsAreRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("not JSON") << "{\"Title\": \"x\", "
                                  << "config data is not a valid JSON object";
        // This is valid JSON, but the settings must be an object with named values, so it gets the
        // same message as broken text.
        QTest::newRow("an array") << "[1, 2]"
                                  << "config data is not a valid JSON object";
        // This key is the required one; the title alone does not make the settings usable.
        QTest::newRow("no XPSupported") << "{\"Title\": \"x\"}"
                                        << "config data lacks \"XPSupported\"";
    }
    void brokenSettingsAreRefused()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QString got;
        try {
            TConfigFile config(text);
        } catch (const InstallerError &error) {
            got = error.text();
        }
        // Only the start is compared, which leaves room for details after it. If nothing was
        // thrown the text is empty and the check fails.
        QVERIFY2(got.startsWith(message), qPrintable(got));
    }
};

MIRELCAP_TEST_MAIN(TestTConfigFile)
#include "tst_tconfigfile.moc"
