/*
 * Exercises the registry routines against a file-backed store, where each root key is an .ini file
 * in one folder, and checks both the API results and the exact file text. The store is wiped
 * before each test, so a test builds its keys through the write routines, or by writing the .ini
 * file itself, and then reads them back. A script placed first in PATH logs desktop database
 * refreshes; that log outlives single tests, so tests compare against a count taken at their
 * start. Error boxes are observed through a MessageBoxCloser created before the call under test.
 */
#include "core/registryroutines.h"
#include "messageboxcloser.h"
#include "platform/registrystore.h"
#include "support/testenvironment.h"
#include "testfiles.h"
#include "undeletablefile.h"

namespace
{

// Ends with a backslash so that an entry's id can be appended directly.
const QString kUninstall =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\");

// Builds a new store object on each call, so a test reads back what other objects wrote. Pass
// found to tell a missing value from an empty one.
QString hklm(const QString &key, const QString &name, bool *found = nullptr)
{
    return RegistryStore(QStringLiteral("HKEY_LOCAL_MACHINE")).value(key, name, found);
}

// An empty name reads the key's default value, the one stored as "@=" in the file.
QString hkcr(const QString &key, const QString &name)
{
    return RegistryStore(QStringLiteral("HKEY_CLASSES_ROOT")).value(key, name);
}

} // namespace

// Q_OBJECT in a .cpp file is why the .moc file has to be included at the end.
class TestRegistryRoutines : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_tools;

    // How often the desktop databases were refreshed (by a stand-in tool).
    int refreshes() const
    {
        // The script appends one line per run, so counting newlines counts runs.
        return fileText(m_tools.filePath("refreshes.log")).count(QLatin1Char('\n'));
    }

private slots:
    void initTestCase()
    {
        // The script finds its log through $0, which puts it in m_tools whatever the working
        // directory is.
        QVERIFY(writeFile(m_tools.filePath("update-desktop-database"),
                          "#!/bin/sh\necho \"$*\" >> \"$(dirname \"$0\")/refreshes.log\"\n", true));
        // Prepended, not appended, so this script is found before a real tool of the same name.
        // Child processes inherit the changed PATH.
        qputenv("PATH", QFile::encodeName(m_tools.path()) + ":" + qgetenv("PATH"));
    }

    // Qt Test also runs this before every data row, so keys made by one row of dotNetCheck are
    // gone in the next.
    void init() { QDir(RegistryStore::folder()).removeRecursively(); }

    void uninstallEntry()
    {
        WriteUninstallEntry(QStringLiteral("tvxvideorecord_win"), QStringLiteral("Tavrix录屏软件"),
                            QStringLiteral("/opt/T A/Mirelcap"), QStringLiteral("Velmora software"),
                            QStringLiteral("3.3.0"), QStringLiteral("/opt/T A"));
        // Pins the file format: parent keys come before their children, values keep a fixed order,
        // and inner quotes are escaped. The icon and exe paths are stored within quotes, the
        // uninstaller path without them.
        QCOMPARE(
            fileText(RegistryStore::folder() + "HKEY_LOCAL_MACHINE.ini"),
            QStringLiteral("[Software]\n[Software\\Microsoft]\n[Software\\Microsoft\\Windows]\n"
                           "[Software\\Microsoft\\Windows\\CurrentVersion]\n"
                           "[Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall]\n"
                           "[Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                           "tvxvideorecord_win]\n"
                           "\"DisplayName\"=\"Tavrix录屏软件\"\n"
                           "\"DisplayIcon\"=\"\\\"/opt/T A/Mirelcap\\\"\"\n"
                           "\"UninstallString\"=\"/opt/T A/unin.exe\"\n"
                           "\"DisplayVersion\"=\"3.3.0\"\n"
                           "\"Publisher\"=\"Velmora software\"\n"
                           "\"ExePath\"=\"\\\"/opt/T A/Mirelcap\\\"\"\n"));
        // The id was written in lower case, so this also proves that the lookup ignores case.
        QCOMPARE(ReadInstalledVersion(QStringLiteral("TVXVIDEORECORD_WIN")),
                 QStringLiteral("3.3.0"));
        QCOMPARE(hklm(kUninstall + "tvxvideorecord_win", "exepath"),
                 QStringLiteral("\"/opt/T A/Mirelcap\""));

        QVERIFY(DeleteUninstallEntry(QStringLiteral("tvxvideorecord_win")));
        QVERIFY(!RegistryStore(QStringLiteral("HKEY_LOCAL_MACHINE"))
                     .keyExists(kUninstall + "tvxvideorecord_win"));
        // Must come before the read below, which would create the key again and give this call
        // something to delete.
        QVERIFY(!DeleteUninstallEntry(QStringLiteral("tvxvideorecord_win")));
        // Reading creates a missing key.
        QCOMPARE(ReadInstalledVersion(QStringLiteral("tvxvideorecord_win")), QString());
        QVERIFY(RegistryStore(QStringLiteral("HKEY_LOCAL_MACHINE"))
                    .keyExists(kUninstall + "tvxvideorecord_win"));
    }

    // The keys made only on the way to the entry go with it, and a store
    // left empty goes altogether; another program's keys stay.
    void deletingTheEntryLeavesNoEmptyKeys()
    {
        const auto write = [] {
            QVERIFY(WriteUninstallEntry(
                QStringLiteral("tvxvideorecord_win"), QStringLiteral("Tavrix录屏软件"),
                QStringLiteral("/opt/T/Mirelcap"), QString(), QString(), QStringLiteral("/opt/T")));
        };
        write();
        QVERIFY(DeleteUninstallEntry(QStringLiteral("tvxvideorecord_win")));
        // Looks at the parent of the store folder. folder() ends in a slash, and without cleanPath
        // the path() call would only strip that slash: "/x/store/" has to become "/x/store" before
        // path() gives "/x".
        QVERIFY(!QFileInfo::exists(QFileInfo(QDir::cleanPath(RegistryStore::folder())).path()));

        // Shares only "Software" with the entry, so deletion has to remove "Microsoft" and
        // everything below it but stop at "Software".
        QVERIFY(RegistryStore(QStringLiteral("HKEY_LOCAL_MACHINE"))
                    .setValue(QStringLiteral("Software\\Other"), QStringLiteral("Name"),
                              QStringLiteral("kept")));
        write();
        QVERIFY(DeleteUninstallEntry(QStringLiteral("tvxvideorecord_win")));
        QCOMPARE(fileText(RegistryStore::folder() + "HKEY_LOCAL_MACHINE.ini"),
                 QStringLiteral("[Software]\n[Software\\Other]\n\"Name\"=\"kept\"\n"));
    }

    void emptyVersionAndPublisherAreNotWritten()
    {
        WriteUninstallEntry(QStringLiteral("id"), QStringLiteral("Name"), QStringLiteral("/a/M"),
                            QString(), QString(), QStringLiteral("/a"));
        // Starts as true so that the lookup itself has to clear it.
        bool found = true;
        hklm(kUninstall + "id", "DisplayVersion", &found);
        QVERIFY(!found);
        hklm(kUninstall + "id", "Publisher", &found);
        QVERIFY(!found);
        // Shows that the entry exists; without this the two absences above would also hold if
        // nothing had been written.
        hklm(kUninstall + "id", "DisplayName", &found);
        QVERIFY(found);
        QCOMPARE(ReadInstalledVersion(QStringLiteral("id")), QString());
    }

    void fileAssociationIsWrittenAndNotifiedOnlyWhenChanged()
    {
        const int before = refreshes();
        RegisterFileAssociation(".abc", "abcFile", "abcFile", "/opt/T A/Mirelcap", "abcFile");
        // One refresh for the whole call, although several keys were written.
        QCOMPARE(refreshes(), before + 1);
        QCOMPARE(hkcr(".abc", QString()), QStringLiteral("abcFile"));
        QCOMPARE(hkcr("abcFile", QString()), QStringLiteral("abcFile"));
        QCOMPARE(hkcr("abcFile\\shell\\open\\command", QString()),
                 QStringLiteral("\"/opt/T A/Mirelcap\" abcFile \"%1\""));

        // Same arguments again: nothing changes in the store, so no refresh follows.
        RegisterFileAssociation(".abc", "abcFile", "abcFile", "/opt/T A/Mirelcap", "abcFile");
        QCOMPARE(refreshes(), before + 1);

        // A different program path changes the command, which brings one more refresh. The empty
        // last argument leaves no gap between the quoted program and "%1".
        RegisterFileAssociation(".abc", "abcFile", "abcFile", "/opt/B/Mirelcap", QString());
        QCOMPARE(refreshes(), before + 2);
        QCOMPARE(hkcr("ABCFILE\\Shell\\Open\\Command", QString()),
                 QStringLiteral("\"/opt/B/Mirelcap\" \"%1\""));
    }

    void urlProtocol()
    {
        const int before = refreshes();
        RegisterUrlProtocol("tavrix", "URL:Tavrix Protocol", "/opt/T/Mirelcap");
        RegisterUrlProtocol("tavrix", "URL:Tavrix Protocol", "/opt/T/Mirelcap");
        QCOMPARE(refreshes(), before + 1);
        QCOMPARE(hkcr("tavrix", QString()), QStringLiteral("URL:Tavrix Protocol"));
        // The plain program path is stored here, while the command below quotes it.
        QCOMPARE(hkcr("tavrix", "URL Protocol"), QStringLiteral("/opt/T/Mirelcap"));
        QCOMPARE(hkcr("tavrix\\shell\\open\\command", QString()),
                 QStringLiteral("\"/opt/T/Mirelcap\" \"%1\""));
    }

    void dotNetCheck_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("required");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<int>("messages");
        // Only the names with a lower-case v and a number count. The highest is then 4.0, which
        // meets 3.5 and 4.0 but not 4.5; counting "V9.0" would make the "too new" row fail.
        const QStringList keys{"policy", "V9.0", "v2.0.50727", "v4.0.30319", "vx"};
        QTest::newRow("met") << keys << "4.0" << true << 0;
        QTest::newRow("older met") << keys << "3.5" << true << 0;
        QTest::newRow("too new") << keys << "4.5" << false << 0;
        QTest::newRow("nothing installed") << QStringList() << "2.0" << false << 0;
        // Unusable input gives false and one message box, unlike a version that is merely not
        // installed, which gives false silently.
        QTest::newRow("empty") << keys << "" << false << 1;
        QTest::newRow("no number") << keys << "four" << false << 1;
    }
    void dotNetCheck()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, required);
        QFETCH(bool, installed);
        QFETCH(int, messages);
        RegistryStore store(QStringLiteral("HKEY_LOCAL_MACHINE"));
        for (const QString &key : keys)
            QVERIFY(store.createKey("Software\\Microsoft\\.NETFramework\\" + key));
        MessageBoxCloser closer;
        QCOMPARE(IsDotNetInstalled(required), installed);
        QCOMPARE(closer.texts.size(), messages);
        // value(0) yields an empty string when no box was shown, so the comparison fails instead
        // of reading out of range.
        if (required.isEmpty())
            QCOMPARE(closer.texts.value(0), QStringLiteral("requiredVer empty"));
    }

    void keysAndNamesIgnoreCaseAndKeepTheirSpelling()
    {
        RegKey key;
        // Leading, doubled and trailing backslashes are dropped: this creates "Tavrix\Sub", which
        // the open below finds in another case.
        QCOMPARE(RegCreateKeyView(0, HKEY_CLASSES_ROOT, "\\Tavrix\\\\Sub\\", KEY_ALL_ACCESS, key),
                 ERROR_SUCCESS);
        QCOMPARE(RegWriteSz(key, "Name", "first"), ERROR_SUCCESS);
        RegKey again;
        QCOMPARE(RegOpenKeyView(HKEY_CLASSES_ROOT, "TAVRIX\\sub", KEY_ALL_ACCESS, again),
                 ERROR_SUCCESS);
        // Replaces "Name" rather than adding a second value. The line break, quotes and backslash
        // must survive being stored in a line-based file.
        QCOMPARE(RegWriteSz(again, "NAME", "second\nline \"quoted\" \\"), ERROR_SUCCESS);
        QCOMPARE(RegReadSz(key, "name"), QStringLiteral("second\nline \"quoted\" \\"));
        RegKey parent;
        QCOMPARE(RegOpenKeyView(HKEY_CLASSES_ROOT, "tavrix", KEY_READ, parent), ERROR_SUCCESS);
        // The first spelling, "Sub", stays although the key was later opened as "sub".
        QCOMPARE(RegSubKeyNames(parent), QStringList{"Sub"});
        // A key with sub-keys is not deleted; a read-only key is not written.
        RegKey root;
        QCOMPARE(RegOpenKeyView(HKEY_CLASSES_ROOT, "", KEY_ALL_ACCESS, root), ERROR_FILE_NOT_FOUND);
        MessageBoxCloser closer;
        QCOMPARE(RegWriteSz(parent, "x", "y"), ERROR_ACCESS_DENIED);
        // The box shows the numeric error code, 5 for ERROR_ACCESS_DENIED. QTRY_COMPARE keeps
        // events running until the text arrives.
        QTRY_COMPARE(closer.texts, QStringList{"5"});
        QCOMPARE(RegOpenKeyView(HKEY_CLASSES_ROOT, "Missing", KEY_ALL_ACCESS, again),
                 ERROR_FILE_NOT_FOUND);
        // The handle was open before the failed call, so a failure must not leave it on the old
        // key.
        QVERIFY(!again.isOpen());
    }

    void damagedLinesAreSkipped()
    {
        // Good and bad lines alternate: "ok" follows two bad lines and must still belong to
        // ".abc".
        QVERIFY(writeFile(RegistryStore::folder() + "HKEY_CLASSES_ROOT.ini",
                          "garbage before any key\n[.abc]\n@=\"abcFile\"\n\"broken=\"x\"\n"
                          "not a value\n\"ok\"=\"yes\"\n[abcFile\n"));
        QCOMPARE(hkcr(".abc", QString()), QStringLiteral("abcFile"));
        QCOMPARE(hkcr(".abc", "ok"), QStringLiteral("yes"));
        // Writing to the damaged store must keep the values that could be read.
        RegisterFileAssociation(".def", "defFile", "defFile", "/opt/M", QString());
        QCOMPARE(hkcr(".abc", QString()), QStringLiteral("abcFile"));
        QCOMPARE(hkcr(".def", QString()), QStringLiteral("defFile"));
    }

    void writeFailuresShowTheErrorCode()
    {
        WriteUninstallEntry("id", "Name", "/a/M", "P", "1.0", "/a");
        const QString path = RegistryStore::folder() + "HKEY_LOCAL_MACHINE.ini";
        // Taken before locking, to compare with the file after the failed writes.
        const QString before = fileText(path);
        UndeletableFile locked(path);
        if (!locked.isLocked())
            QSKIP("cannot lock the store here");
        MessageBoxCloser closer;
        RegKey key;
        // Opening works on the locked store; the error appears only when a value is written.
        QCOMPARE(RegOpenKeyView(HKEY_LOCAL_MACHINE, kUninstall + "id", KEY_SET_VALUE, key),
                 ERROR_SUCCESS);
        QCOMPARE(RegWriteSz(key, "DisplayVersion", "2.0"), ERROR_WRITE_FAULT);
        QTRY_COMPARE(closer.texts, QStringList{"29"});
        // A failed uninstall entry is told by its caller, once, in words.
        QVERIFY(!WriteUninstallEntry("id", "Other", "/b/M", "P", "2.0", "/b"));
        // Gives an unwanted second box time to appear; the count must stay at the one from
        // RegWriteSz.
        QTest::qWait(200);
        QCOMPARE(closer.texts.size(), 1);
        locked.release();
        QCOMPARE(fileText(path), before);
        // The version is still 1.0, so neither failed write of 2.0 shows up in later reads.
        QCOMPARE(ReadInstalledVersion("id"), QStringLiteral("1.0"));
    }
};

MIRELCAP_TEST_MAIN(TestRegistryRoutines)
#include "tst_registryroutines.moc"
