/*
 * Runs single install steps and whole transactions against a real temporary folder and checks what
 * they leave on disk, in the uninstall entry and in the install log. A step writes its line to the
 * log as it performs, and undoing or committing works from that log, so many checks open a second
 * InstallLog on the same folder to see what the file holds rather than what memory does. Failures
 * are provoked by locking a folder, by a damaged archive or by a missing source. Each test starts
 * from a fresh folder that already holds an installed program which no log names yet.
 */
#include "core/desktopentryoperation.h"
#include "core/extractarchiveoperation.h"
#include "core/installlog.h"
#include "core/installtransaction.h"
#include "core/makefolderoperation.h"
#include "core/registryroutines.h"
#include "core/uninstallentryoperation.h"
#include "core/writefileoperation.h"
#include "platform/registrystore.h"
#include "support/testenvironment.h"
#include "testfiles.h"
#include "undeletablefile.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

using Kind = InstallLog::Kind;

// An entry counts as present only when its UninstallString is not empty, so a key left without
// that value reads as no entry.
bool entryExists()
{
    return !RegistryStore(QStringLiteral("HKEY_LOCAL_MACHINE"))
                .value(UninstallKeyPath("soft"), QStringLiteral("UninstallString"))
                .isEmpty();
}

// The log's own lines, without its first.
QStringList logLines(const InstallLog &log)
{
    // Skipping empty parts drops the empty string that split yields after the final newline. With
    // no lines at all, mid(1) gives an empty list, so callers need no check of their own.
    QStringList lines = fileText(log.filePath()).split('\n', Qt::SkipEmptyParts);
    return lines.mid(1);
}

} // namespace

class TestInstallOperations : public QObject
{
    Q_OBJECT

private:
    // Owns the folder the paths below lie in; replacing it deletes the previous test's folder with
    // all its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_install;
    QString m_source;
    // The installed program the entries start.
    QString m_program;

    // Builds one step from its row name. "uninstall entry" ignores target, because its place
    // follows from the name "soft", and "file" copies m_source to target. A name matched by none
    // of the comparisons, such as "archive", falls through to unpacking target into the payload
    // folder under m_install.
    std::unique_ptr<InstallOperation> operation(const QString &step, const QString &target)
    {
        if (step == "folder")
            return std::make_unique<MakeFolderOperation>(target);
        if (step == "file")
            return WriteFileOperation::copyOf(m_source, target);
        if (step == "entry")
            return std::make_unique<DesktopEntryOperation>(
                target, DesktopEntryOperation::Entry{"Rec", m_program, {}, {}}, m_install);
        if (step == "uninstall entry")
            return std::make_unique<UninstallEntryOperation>(
                UninstallEntryOperation::Entry{"soft", "Rec", m_source, "maker", "1.0", m_install});
        return std::make_unique<ExtractArchiveOperation>(target, m_install + "/payload", "",
                                                         nullptr);
    }

    // The steps that note one item each, as rows.
    static void everyLoggedStep()
    {
        // Unpacking an archive is left out because the tests using these rows expect a line of the
        // step's own in the log, and the damaged archive row below expects none.
        QTest::addColumn<QString>("step");
        for (const char *step : {"folder", "file", "entry", "uninstall entry"})
            QTest::newRow(step) << QString::fromLatin1(step);
    }

private slots:
    // Qt Test calls this before every data row, not just once per test function, so no row sees
    // another's files. Source and installed program start with the same bytes; a test that must
    // tell a new copy from the old one has to rewrite m_source first.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_install = m_dir->filePath("install");
        m_source = m_dir->filePath("source/Mirelcap");
        QVERIFY(writeFile(m_source, "program", true));
        m_program = m_install + "/Mirelcap";
        QVERIFY(writeFile(m_program, "program", true));
    }

    // Installs made before the journal wrote the plain form; journals of
    // runs cut short read as what they may have made.
    void logReadsEveryForm_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("pending");
        const QByteArray header =
            "# Created by this install; its uninstaller removes these and nothing else.\n";
        // Only the value after the last tab is compared, in the order of the lines; the kind
        // before it is not checked here.
        QTest::newRow("plain, as earlier installs wrote it")
            << header + "folder\t.\nfile\tMirelcap\nshortcut\t/a/b.desktop\nsoundsource\t7\n"
            << QStringList{".", "Mirelcap", "/a/b.desktop", "7"} << QStringList();
        // A pending line is settled by a later plain line for the same item. Mirelcap has both and
        // is listed once, as done; ff has only the pending line, so it is listed and still
        // pending.
        QTest::newRow("journal cut short in a write")
            << header + "folder\t.\npending\tfile\tMirelcap\nfile\tMirelcap\npending\tfile\tff\n"
            << QStringList{".", "Mirelcap", "ff"} << QStringList{"ff"};
        // A removed line cancels the item it names: a and b are recorded, b is removed, and a
        // remains beside the sound source that was only begun.
        QTest::newRow("journal of an uninstall cut short")
            << header + "file\ta\nfile\tb\nremoved\tfile\tb\npending\tsoundsource\t*\n"
            << QStringList{"a", "*"} << QStringList{"*"};
        // The first line is not the header, so the whole file is refused, even though
        // "file\tMirelcap" would be a valid item below one.
        QTest::newRow("a file of the user's of that name")
            << QByteArray("file\tMirelcap\nmy own notes\n") << QStringList() << QStringList();
    }
    void logReadsEveryForm()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, items);
        QFETCH(QStringList, pending);
        InstallLog log(m_install);
        QVERIFY(writeFile(log.filePath(), text));
        // The expected result of load comes from the row: true wherever items are expected, false
        // for the file without the header.
        QCOMPARE(log.load(), !items.isEmpty());
        QStringList values;
        QStringList begun;
        for (const InstallLog::Item &item : log.items()) {
            values << item.value;
            if (log.isPending(item))
                begun << item.value;
        }
        QCOMPARE(values, items);
        QCOMPARE(begun, pending);
    }

    // A file of the user's named like the log is neither written nor removed.
    void usersLogIsNeverTouched()
    {
        InstallLog log(m_install);
        QVERIFY(writeFile(log.filePath(), "my install notes\n"));
        QVERIFY(!log.begin(Kind::File, m_install + "/Mirelcap"));
        QVERIFY(!log.done(Kind::File, m_install + "/Mirelcap"));
        // Puts an item in the log, so that the save after it is refused while there is something
        // to write.
        log.add(Kind::File, "Mirelcap");
        QVERIFY(!log.save());
        QVERIFY(!log.remove());
        QCOMPARE(fileBytes(log.filePath()), QByteArray("my install notes\n"));
    }

    // The line is on the disk before the step touches anything: a step that
    // fails (or a run killed in it) leaves its item named in the log.
    void stepsAreNotedBeforeTheyAreDone_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("logged");
        QTest::newRow("folder") << "folder"
                                << "locked/sub"
                                << "无法创建文件夹“%1”：没有写入权限"
                                << "pending\tfolder\t%1";
        QTest::newRow("file") << "file"
                              << "locked/Mirelcap"
                              << "无法写入“%1”：没有写入权限，请选择其他目录"
                              << "pending\tfile\t%1";
        QTest::newRow("entry") << "entry"
                               << "locked/Rec.desktop"
                               << "无法写入快捷方式“%1”：没有写入权限"
                               << "pending\tshortcut\t%1";
        QTest::newRow("uninstall entry") << "uninstall entry"
                                         << ""
                                         << "无法写入卸载信息“%1”：没有写入权限"
                                         << "pending\tuninstallkey\t%1";
        QTest::newRow("damaged archive") << "archive"
                                         << "broken.zip"
                                         << "安装包解压失败，安装包已损坏!"
                                         << "";
    }
    // Performs each step where it must fail, then checks in turn the message, the log line and
    // what undo leaves behind. The archive row fails on its content instead of the lock, and its
    // empty "logged" column skips the log checks.
    void stepsAreNotedBeforeTheyAreDone()
    {
        QFETCH(QString, step);
        QFETCH(QString, target);
        QFETCH(QString, message);
        QFETCH(QString, logged);
        const QString locked = m_dir->filePath("locked");
        QVERIFY(QDir().mkpath(locked));
        QVERIFY(writeFile(m_dir->filePath("broken.zip"), "PK\x03\x04 not really"));
        QString path = target.isEmpty() ? QString() : m_dir->filePath(target);
        QString lockedFolder = locked;
        // This step writes to the registry store's own file, so that file's folder is locked
        // instead, and created first in case no entry was ever written. The message names this
        // file, while the log line names the registry key.
        if (step == "uninstall entry") {
            path = RegistryStore(QStringLiteral("HKEY_LOCAL_MACHINE")).filePath();
            lockedFolder = QFileInfo(path).path();
            QVERIFY(QDir().mkpath(lockedFolder));
        }
        UndeletableFile lock(lockedFolder);
        // Were the lock not to hold, the step would succeed and the failure would be reported at
        // perform, far from its cause.
        QVERIFY(lock.isLocked());

        InstallLog log(m_install);
        const auto step_ = operation(step, path);
        QVERIFY(!step_->perform(log));
        QCOMPARE(step_->errorString(),
                 message.contains("%1") ? message.arg(QDir::toNativeSeparators(path)) : message);
        if (!logged.isEmpty()) {
            // value(0) yields an empty string when the log has no lines, so a missing record shows
            // up as a failed comparison and not as an access out of range.
            QCOMPARE(logLines(log).value(0),
                     logged.arg(step == "uninstall entry" ? UninstallKeyPath("soft") : path));
            // A second log object reads the file again, which proves that the pending mark is on
            // disk and not only in the first object.
            InstallLog reread(m_install);
            QVERIFY(reread.load());
            QVERIFY(reread.isPending(reread.items().first()));
        }
        step_->undo();
        lock.release();
        QCOMPARE(tree(locked), QStringList());
    }

    // Without its line in the log a step does nothing.
    void noStepWithoutItsRecord_data() { everyLoggedStep(); }
    // Locks the install folder, where the log lies, but aims file steps at a writable folder
    // elsewhere. The step itself could succeed there, so a failure can only come from the log, and
    // the message must name the log's path, not the target's.
    void noStepWithoutItsRecord()
    {
        QFETCH(QString, step);
        const QString elsewhere = m_dir->filePath("elsewhere");
        QVERIFY(QDir().mkpath(elsewhere));
        const QString target = elsewhere + (step == "entry" ? "/Rec.desktop" : "/made");
        InstallLog log(m_install);
        UndeletableFile lock(m_install);
        QVERIFY(lock.isLocked());
        const auto step_ = operation(step, target);
        QVERIFY(!step_->perform(log));
        QCOMPARE(step_->errorString(), QStringLiteral("无法写入安装记录“%1”：没有写入权限")
                                           .arg(QDir::toNativeSeparators(log.filePath())));
        QCOMPARE(tree(elsewhere), QStringList());
        QVERIFY(!entryExists());
    }

    // What a step made goes with its undo, also when the step ran in an
    // earlier program: the log's item is enough.
    void undoFromTheLogAlone_data() { everyLoggedStep(); }
    // The inner block destroys the step and its log, so the transaction below has nothing but the
    // file to go by. Its undo gets an empty list of items to keep and must take back the one item
    // and the log too. Mirelcap stays because init wrote it without logging it.
    void undoFromTheLogAlone()
    {
        QFETCH(QString, step);
        const QString target = m_install + (step == "entry" ? "/Rec.desktop" : "/made");
        {
            InstallLog log(m_install);
            const auto step_ = operation(step, target);
            QVERIFY2(step_->perform(log), qPrintable(step_->errorString()));
        }
        QCOMPARE(entryExists(), step == "uninstall entry");
        InstallLog log(m_install);
        QVERIFY(log.load());
        QCOMPARE(log.items().size(), 1);
        QVERIFY(!log.isPending(log.items().first()));
        InstallTransaction transaction(log, {m_install, "soft", {}});
        QCOMPARE(transaction.undo({}), QStringList());
        QCOMPARE(tree(m_install), QStringList{"Mirelcap"});
        QVERIFY(!entryExists());
    }

    // A failed run takes back its own steps and keeps an earlier install's.
    void failedRunUndoesOnlyItsOwn()
    {
        // Stands for an earlier install with one item, "old". The new run makes sub and sub/a,
        // then fails on b because its source is missing. Passing the earlier items to undo spares
        // "old", and the log ends up listing just that again; mine.txt survives because no log
        // names it.
        InstallLog earlier(m_install);
        QVERIFY(earlier.done(Kind::File, m_install + "/old"));
        QVERIFY(writeFile(m_install + "/old", "earlier"));
        QVERIFY(writeFile(m_install + "/mine.txt", "the user's"));
        InstallTransaction::Operations steps;
        steps.push_back(std::make_unique<MakeFolderOperation>(m_install + "/sub"));
        steps.push_back(WriteFileOperation::copyOf(m_source, m_install + "/sub/a"));
        steps.push_back(WriteFileOperation::copyOf(m_dir->filePath("missing"), m_install + "/b"));
        InstallLog log(m_install);
        // Without loading first, the new run's log would not know the earlier install's items.
        QVERIFY(log.load());
        InstallTransaction transaction(log, {m_install, "soft", {}});
        QVERIFY(!transaction.perform(steps));
        QCOMPARE(transaction.errorString(),
                 QStringLiteral("无法写入“%1/b”：写入失败，请选择其他目录").arg(m_install));
        transaction.undo(earlier.items());
        QCOMPARE(tree(m_install), (QStringList{"Mirelcap", "install.log", "mine.txt", "old"}));
        InstallLog after(m_install);
        QVERIFY(after.load());
        QCOMPARE(after.items(), earlier.items());
    }

    // A run over an earlier install keeps what it replaces (a file, the
    // uninstall entry) aside: undone from its log alone it puts them back,
    // finished it drops them; nothing kept is left either way.
    void replacedComeBack_data()
    {
        QTest::addColumn<bool>("finished");
        QTest::newRow("undone") << false;
        QTest::newRow("finished") << true;
    }
    void replacedComeBack()
    {
        QFETCH(bool, finished);
        const QString program = m_install + "/Mirelcap";
        const auto entry = [this](const char *version) {
            return std::make_unique<UninstallEntryOperation>(UninstallEntryOperation::Entry{
                "soft", "Rec", m_program, "maker", version, m_install});
        };
        InstallLog earlier(m_install);
        QVERIFY(earlier.done(Kind::File, program));
        QVERIFY(entry("1.0")->perform(earlier));
        // Different bytes from the installed program's, so the checks can tell which copy is in
        // place.
        QVERIFY(writeFile(m_source, "new program", true));
        {
            // The block ends the run with neither commit nor undo, as if the program had stopped
            // there; the next transaction starts from the log read back from disk.
            InstallTransaction::Operations steps;
            steps.push_back(WriteFileOperation::copyOf(m_source, program));
            steps.push_back(entry("2.0"));
            InstallTransaction run(earlier, {m_install, "soft", {}});
            QVERIFY2(run.perform(steps), qPrintable(run.errorString()));
        }
        QCOMPARE(fileBytes(program), QByteArray("new program"));
        InstallLog log(m_install);
        QVERIFY(log.load());
        InstallTransaction transaction(log, {m_install, "soft", {}});
        if (finished)
            QVERIFY(transaction.commit());
        else
            transaction.undo(earlier.items());
        QCOMPARE(fileBytes(program), finished ? QByteArray("new program") : QByteArray("program"));
        QCOMPARE(ReadInstalledVersion("soft"), QString(finished ? "2.0" : "1.0"));
        QCOMPARE(tree(m_install), (QStringList{"Mirelcap", "install.log"}));
        InstallLog after(m_install);
        QVERIFY(after.load());
        QCOMPARE(after.items(), earlier.items());
        // The entry is kept in the registry store, which init does not renew, so it would still be
        // there for the tests that expect no entry.
        DeleteUninstallEntry("soft");
    }

    // The uninstall leaves the running uninstaller, and what holds it, for
    // the end; the log goes with them.
    void laterFileKeepsItsFolders()
    {
        // Both folders are logged by hand as made by the install, so both are due for removal.
        // Undo removes Mirelcap but is told to leave unin.exe, so app and outer cannot go yet. It
        // returns them innermost first, the order in which they can be deleted, since outer is not
        // empty until app is gone.
        const QString outer = m_dir->filePath("outer");
        const QString folder = outer + "/app";
        InstallLog log(folder);
        InstallTransaction::Operations steps;
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(log.done(Kind::Folder, outer));
        QVERIFY(log.done(Kind::Folder, folder));
        steps.push_back(WriteFileOperation::copyOf(m_source, folder + "/unin.exe"));
        steps.push_back(WriteFileOperation::copyOf(m_source, folder + "/Mirelcap"));
        InstallTransaction transaction(log, {folder, "soft", {}});
        QVERIFY(transaction.perform(steps));
        QCOMPARE(transaction.undo({}, folder + "/unin.exe"), (QStringList{folder, outer}));
        QCOMPARE(tree(outer), (QStringList{"app", "app/install.log", "app/unin.exe"}));
    }
};

// The class is declared in a .cpp file, so its generated meta-object code has to be included
// below; without it the Q_OBJECT members would have no definitions.
MIRELCAP_TEST_MAIN(TestInstallOperations)
#include "tst_installoperations.moc"
