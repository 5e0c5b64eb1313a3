/*
 * Exercises the installer's file, folder, path and disk-space helpers on real files below one
 * temporary directory. Before a test function or data row runs, init() makes a folder of its own
 * for it and stores the path in m_root, so what one test leaves behind cannot disturb the next.
 * The tests then build a small folder, call a helper, and compare both its result and the listing
 * from tree() with what should remain. The deletion tests share fillFolder(), whose mix of plain,
 * dot and read-only entries tells apart the helpers that spare dot entries from those that take
 * the lot.
 */
#include "core/fileroutines.h"
#include "support/testenvironment.h"
#include "testfiles.h"
#include "undeletablefile.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>

namespace
{

// A failed QVERIFY here marks the running test as failed but returns only from this helper, so the
// caller goes on.
void makeFile(const QString &path)
{
    QVERIFY(writeFile(path, "x"));
}

} // namespace

class TestFileRoutines : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_root;

    // A folder with files, a sub-folder, dot entries and a read-only file.
    void fillFolder(const QString &root)
    {
        makeFile(root + "/Mirelcap");
        makeFile(root + "/platforms/libqxcb.so");
        makeFile(root + "/.config/keep.ini");
        makeFile(root + "/.hidden");
        makeFile(root + "/readonly.txt");
        // Set after the file is written, since a read-only file could not be filled.
        QFile::setPermissions(root + "/readonly.txt", QFile::ReadOwner);
    }

private slots:
    void init()
    {
        // The data tag keeps rows of one function apart: "the parent" in placesThroughLinks gives
        // "the parentplacesThroughLinks". Without it the second row would find the link "linked"
        // already there. Functions without data have no tag and use their name alone.
        m_root = m_dir.path() + QStringLiteral("/") + QString::fromLatin1(QTest::currentDataTag()) +
                 QString::fromLatin1(QTest::currentTestFunction());
        QDir().mkpath(m_root);
    }

    void clearFolderKeepsDotEntriesAndTheFolder()
    {
        fillFolder(m_root);
        QVERIFY(ClearFolder(m_root));
        // The read-only file has to go as well, and .config is kept with its content, not just as
        // a folder.
        QCOMPARE(tree(m_root), (QStringList{".config", ".config/keep.ini", ".hidden"}));
    }

    void deleteTreeTakesDotEntriesToo()
    {
        fillFolder(m_root);
        QVERIFY(DeleteTree(m_root));
        QCOMPARE(tree(m_root), QStringList());
        // The folder was not empty when listed, so it stays.
        QVERIFY(QFileInfo(m_root).isDir());
        // Now the folder is empty when listed, so this second call takes the folder itself.
        QVERIFY(DeleteTree(m_root));
        QVERIFY(!QFileInfo::exists(m_root));
    }

    void removeTree()
    {
        fillFolder(m_root);
        QVERIFY(RemoveTree(m_root));
        QVERIFY(!QFileInfo::exists(m_root));
        // Both helpers report a folder that is already gone as a failure, not as work done.
        QVERIFY(!RemoveTree(m_root));
        QVERIFY(!DeleteTree(m_root));
    }

    void linksAreRemovedNotFollowed()
    {
        const QString outside = m_dir.path() + QStringLiteral("/outside");
        makeFile(outside + "/precious.txt");
        QVERIFY(QFile::link(outside, m_root + "/folderlink"));
        QVERIFY(QFile::link(outside + "/precious.txt", m_root + "/filelink"));
        // QFile::exists() follows links and is false for a dangling one, so a helper that asked it
        // first would leave this entry behind.
        QVERIFY(QFile::link(m_root + "/gone", m_root + "/dangling"));
        QVERIFY(ClearFolder(m_root));
        QCOMPARE(tree(m_root), QStringList());
        QVERIFY(QFile::exists(outside + "/precious.txt"));
    }

    void clearFolderGoesOnPastAFileItCannotDelete()
    {
        fillFolder(m_root);
        makeFile(m_root + "/busy.dat");
        UndeletableFile busy(m_root + "/busy.dat");
        if (!busy.isLocked())
            QSKIP("cannot make a file undeletable here");
        // The result is false because of one file, yet the listing below shows the deletable rest
        // was still removed.
        QVERIFY(!ClearFolder(m_root));
        QCOMPARE(tree(m_root), (QStringList{".config", ".config/keep.ini", ".hidden", "busy.dat"}));
        QVERIFY(!ForceDeleteFile(m_root + "/busy.dat"));
        // The file must be released first, or the last ClearFolder() would fail again.
        busy.release();
        QVERIFY(ClearFolder(m_root));
    }

    void forceDeleteFile()
    {
        makeFile(m_root + "/readonly.txt");
        QFile::setPermissions(m_root + "/readonly.txt", QFile::ReadOwner);
        QVERIFY(ForceDeleteFile(m_root + "/readonly.txt"));
        QVERIFY(!QFileInfo::exists(m_root + "/readonly.txt"));
        QVERIFY(!ForceDeleteFile(m_root + "/readonly.txt"));
        QDir().mkpath(m_root + "/folder");
        // Folders are refused and left in place; the helper is for files only.
        QVERIFY(!ForceDeleteFile(m_root + "/folder"));
        QVERIFY(QFileInfo(m_root + "/folder").isDir());
    }

    void copyFileOverwrite()
    {
        QVERIFY(writeFile(m_root + "/src", "new content"));
        // Owner rwx plus read for others, without the group, is a mode a new file hardly gets by
        // itself, so equal permissions below mean they were copied.
        QVERIFY(QFile::setPermissions(m_root + "/src", QFile::ReadOwner | QFile::WriteOwner |
                                                          QFile::ExeOwner | QFile::ReadOther));
        QVERIFY(writeFile(m_root + "/dst", "old"));
        // A file of the user's that happens to bear the copy's name stays.
        QVERIFY(writeFile(m_root + "/dst.part", "the user's"));
        QVERIFY(CopyFileOverwrite(m_root + "/src", m_root + "/dst"));
        QCOMPARE(fileBytes(m_root + "/dst"), QByteArray("new content"));
        QCOMPARE(QFileInfo(m_root + "/dst").permissions(), QFileInfo(m_root + "/src").permissions());
        QCOMPARE(fileBytes(m_root + "/dst.part"), QByteArray("the user's"));
        // Removed so that the final listing would show any leftover of the failing copy.
        QVERIFY(QFile::remove(m_root + "/dst.part"));
        // A missing source leaves the target as it was.
        QVERIFY(!CopyFileOverwrite(m_root + "/missing", m_root + "/dst"));
        QVERIFY(QFile::exists(m_root + "/dst"));
        QCOMPARE(tree(m_root), (QStringList{"dst", "src"}));
    }

    void foldersOfTheProgram()
    {
        QVERIFY(GetTempDir().endsWith(QLatin1Char('/')));
        QVERIFY(GetExeDir().endsWith(QLatin1Char('/')));
        // GetExeDir() ends with a slash, so the two parts join without a separator.
        QCOMPARE(GetExeDir() + GetExeFileName(), QCoreApplication::applicationFilePath());
        QCOMPARE(GetAppDataDir(), QDir::homePath() + QStringLiteral("/.config"));
        QCOMPARE(GetLocalAppDataDir(), QDir::homePath() + QStringLiteral("/.local/share"));
    }

    void placesThroughLinks_data()
    {
        QTest::addColumn<QString>("child");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("inside");
        // m_root holds "real/App" and "linked" -> "real".
        QTest::newRow("the folder through a link") << "linked/App"
                                                   << "real/App" << true;
        QTest::newRow("a file below it through a link") << "linked/App/sub/file"
                                                        << "real/App" << true;
        QTest::newRow("the link seen from the real side") << "real/App/x"
                                                          << "linked/App" << true;
        // As text "real/Apps" starts with "real/App", so a plain prefix comparison would wrongly
        // say inside.
        QTest::newRow("a name that only begins alike") << "real/Apps"
                                                       << "real/App" << false;
        QTest::newRow("the parent") << "real"
                                    << "real/App" << false;
        QTest::newRow("a way out by ..") << "real/App/../Other"
                                         << "real/App" << false;
    }
    // Places compared after their links are resolved, also where the end of
    // the path does not exist yet.
    void placesThroughLinks()
    {
        QFETCH(QString, child);
        QFETCH(QString, folder);
        QFETCH(bool, inside);
        QVERIFY(QDir().mkpath(m_root + QStringLiteral("/real/App")));
        QVERIFY(QFile::link(m_root + QStringLiteral("/real"), m_root + QStringLiteral("/linked")));
        QCOMPARE(IsSameOrInside(m_root + '/' + child, m_root + '/' + folder), inside);
        // Only linked/App exists: that part is resolved to real/App and "new/file" is appended as
        // it is. The canonical path of m_root is used because the temporary folder may itself be
        // reached through a link.
        QCOMPARE(ResolvedPath(m_root + QStringLiteral("/linked/App/new/file")),
                 QFileInfo(m_root).canonicalFilePath() + QStringLiteral("/real/App/new/file"));
    }

    void diskFree()
    {
        qint64 mb = -1;
        QVERIFY(GetDiskFreeMB(m_root, mb));
        // Whole megabytes, rounded down: 5.5 MB free counts as 5.
        QCOMPARE(mb, QStorageInfo(m_root).bytesAvailable() / (1024 * 1024));
        QVERIFY(!GetDiskFreeMB(m_root + "/no/such/folder", mb));
    }
};

MIRELCAP_TEST_MAIN(TestFileRoutines)
#include "tst_fileroutines.moc"
