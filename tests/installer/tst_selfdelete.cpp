/*
 * Checks that a file can be removed by a separate script which then removes itself, as a program
 * needs when it cannot delete its own file while running. Each test makes a file in the shared
 * temporary folder, starts the script and polls until both are gone, since the work goes on after
 * the call returns. The names used are ones that a shell would misread if they were not quoted.
 */
#include "core/fileroutines.h"
#include "core/selfdelete.h"
#include "support/testenvironment.h"
#include "testfiles.h"
#include "undeletablefile.h"

class TestSelfDelete : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString makeFile(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        writeFile(path, "program");
        return path;
    }

private slots:
    void initTestCase()
    {
        // A command smuggled in through a name would leave its mark here.
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }

    void removesTheFileThenItself_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "unin.exe";
        QTest::newRow("blanks") << "my  unin exe";
        // The quote would close a single-quoted string early and turn the middle part into a
        // command of its own.
        QTest::newRow("single quote") << "x'; touch pwned; echo '";
        QTest::newRow("substitutions") << "$(touch pwned)`touch pwned`${HOME}";
        // Unquoted, the line break would end one command and start "touch pwned" as the next.
        QTest::newRow("line break") << "a\ntouch pwned\n";
        QTest::newRow("dash") << "-rf";
    }
    void removesTheFileThenItself()
    {
        QFETCH(QString, name);
        const QString path = makeFile(name);
        const QString script = DeleteFileByBatch(path);
        QVERIFY(!script.isEmpty());
        QVERIFY(script.startsWith(GetTempDir()));
        // The script is awaited second because it has to outlive the file it deletes.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(path), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(script), 30000);
        // The names create "pwned" by a relative path, and the working folder was set to this one,
        // so a command that ran by mistake shows up here.
        QVERIFY(!QFileInfo::exists(m_dir.filePath("pwned")));
        QVERIFY(QFileInfo::exists(m_dir.path()));
    }

    void waitsUntilABusyFileIsReleased()
    {
        const QString path = makeFile(QStringLiteral("busy unin.exe"));
        UndeletableFile busy(path);
        // Some systems or users can delete the file regardless of the lock; the test would prove
        // nothing there, so it is skipped.
        if (!busy.isLocked())
            QSKIP("cannot make a file undeletable here");
        const QString script = DeleteFileByBatch(path);
        QVERIFY(!script.isEmpty());
        // The script tries about once a second; several tries fail meanwhile.
        QTest::qWait(3000);
        QVERIFY(QFileInfo::exists(path));
        // The script must still be there as well: had it given up and removed itself, the file
        // would stay behind after the release.
        QVERIFY(QFileInfo::exists(script));
        busy.release();
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(path), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(script), 30000);
    }

    void aMissingFileStartsNothing()
    {
        // An empty script path is the sign that no script was started.
        QCOMPARE(DeleteFileByBatch(m_dir.filePath("missing")), QString());
    }
};

MIRELCAP_TEST_MAIN(TestSelfDelete)
#include "tst_selfdelete.moc"
