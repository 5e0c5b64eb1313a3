// The one-file installer's launcher, with a small stand-in for the program it
// carries: where it unpacks it, what it refuses to run from, and what it says
// about a damaged file.
#include "launcher/bundleformat.h"
#include "support/testenvironment.h"
#include "testfiles.h"

#include <QProcess>
#include <unistd.h>

namespace
{

// What one start of the launcher gave. exitCode stays -1 when the program did not finish in time
// or crashed, so a check against 0 or 127 fails in those cases.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run run(const QString &program, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, {QStringLiteral("/autoinst"), QStringLiteral("two words")});
    Run result;
    // False after 30 seconds or when the program could not be started; out and err then stay
    // empty. A child still running is killed when process goes out of scope.
    if (!process.waitForFinished(30000))
        return result;
    // QProcess::exitCode() means something only after a normal exit, so a crash is turned into -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// What the stand-in saw: where it ran, the file it was started as, its
// arguments and the plugin folder it was given, one a line.
QString standIn()
{
    // The variable's name is a string literal joined to its neighbours at compile time, so the
    // shell sees a plain "$NAME".
    return QStringLiteral("#!/bin/sh\n"
                          "echo \"$0\"\n"
                          "echo \"$" QUORREL_PROGRAM_FILE_VARIABLE "\"\n"
                          "echo \"$1|$2\"\n"
                          "echo \"$QT_PLUGIN_PATH\"\n");
}

} // namespace

// One bundle is built for the whole run and shared by the tests through m_program and m_hash; none
// of them may change it, and the damage tests work on copies. What differs between tests is the
// home folder, and with it the cache the launcher unpacks into.
class TestLauncher : public QObject
{
    Q_OBJECT

private:
    // Holds the bundle, the homes and the planted files; all of it is deleted with the test
    // object.
    QTemporaryDir m_dir;
    QString m_program;
    QString m_hash;
    QString m_home;

    // The caller's environment with the home of the current test. The two XDG variables are
    // removed so that the cache lands where cacheFolder() looks, and so that a runtime folder
    // exists only for the rows that add one.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home);
        environment.remove(QStringLiteral("XDG_CACHE_HOME"));
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        return environment;
    }
    QString cacheFolder() const { return m_home + QStringLiteral("/.cache/quorrel"); }

private slots:
    void initTestCase()
    {
        const QString tree = m_dir.filePath(QStringLiteral("tree"));
        QVERIFY(QDir().mkpath(tree + QStringLiteral("/lib")));
        writeFile(tree + QStringLiteral("/Quorrel"), standIn().toUtf8());
        QVERIFY(QFile::setPermissions(tree + QStringLiteral("/Quorrel"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        writeFile(tree + QStringLiteral("/lib/libpart.so"), QByteArray(200000, 'x'));
        writeFile(m_dir.filePath(QStringLiteral("resources.rcc")), "resources");
        m_program = m_dir.filePath(QStringLiteral("setup_site.exe"));
        QCOMPARE(QProcess::execute(QStringLiteral(MAKEBUNDLE),
                                   {m_program, QStringLiteral(LAUNCHER), tree,
                                    m_dir.filePath(QStringLiteral("resources.rcc"))}),
                 0);
        QFile file(m_program);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The trailer is the last structure in the file, so it is found by stepping back its own
        // size from the end.
        file.seek(file.size() - qint64(sizeof(QuorrelBundleTrailer)));
        QuorrelBundleTrailer trailer;
        QCOMPARE(file.read(reinterpret_cast<char *>(&trailer), sizeof trailer),
                 qint64(sizeof trailer));
        // Read with an explicit length, so no terminating zero is needed. The hash is also the
        // name of the folder the launcher unpacks into, below the cache folder.
        m_hash = QString::fromLatin1(trailer.bundleHash, QUORREL_BUNDLE_HASH_LENGTH);
    }

    // Qt Test calls this before each test function and again for each data row. Functions without
    // rows have no tag and all share "home-", so the folder is emptied first; otherwise one test
    // would start with what another had unpacked.
    void init()
    {
        m_home = m_dir.filePath(QStringLiteral("home-%1").arg(QTest::currentDataTag()));
        QDir(m_home).removeRecursively();
        QVERIFY(QDir().mkpath(m_home));
    }

    void runsTheProgramFromThePrivateCache()
    {
        const Run result = run(m_program, environment());
        QCOMPARE(result.exitCode, 0);
        const QString folder = cacheFolder() + QLatin1Char('/') + m_hash;
        // Four lines are printed, and the newline after the last one gives split() a fifth, empty
        // item.
        QCOMPARE(result.out.split(QLatin1Char('\n')),
                 QStringList({folder + QStringLiteral("/Quorrel"), m_program,
                              QStringLiteral("/autoinst|two words"),
                              folder + QStringLiteral("/desktop-plugins"), QString()}));
        // Masks out the bits that must be off: 0700 and 0750 pass, while 0755 fails because others
        // could read and enter the folder.
        QCOMPARE(QFileInfo(folder).permissions() &
                     (QFile::WriteGroup | QFile::WriteOther | QFile::ReadOther | QFile::ExeOther),
                 QFileDevice::Permissions());
        QCOMPARE(QFileInfo(folder + QStringLiteral("/lib/libpart.so")).size(), qint64(200000));
        // The second start uses what the first unpacked.
        QVERIFY(QFile::remove(folder + QStringLiteral("/lib/libpart.so")));
        QCOMPARE(run(m_program, environment()).exitCode, 0);
        // Unpacking again would have brought the library back, so its absence shows the folder was
        // used as it stood.
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/lib/libpart.so")));
    }

    // A cache another user could change is never run from: the launcher
    // takes the user's runtime folder instead, or refuses.
    void refusesAFolderOthersCanChange_data()
    {
        // Either a command and its argument, run on the cache folder, or "link", which makes the
        // cache folder a symbolic link. The second column decides the outcome: exit code 0 from
        // the runtime folder, or 127.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("withRuntimeFolder");
        QTest::newRow("cache writable by all, runtime folder") << "chmod 777" << true;
        QTest::newRow("cache writable by its group, none") << "chmod 770" << false;
        QTest::newRow("cache of another user, runtime folder") << "chown 65534" << true;
        QTest::newRow("cache a link to a shared folder, none") << "link" << false;
    }
    void refusesAFolderOthersCanChange()
    {
        QFETCH(QString, change);
        QFETCH(bool, withRuntimeFolder);
        if (change.startsWith(QLatin1String("chown")) && geteuid() != 0)
            QSKIP("needs root to give a folder to another user");
        // What another user planted where the program would be unpacked.
        const QString planted =
            m_dir.filePath(QStringLiteral("planted-%1").arg(QTest::currentDataTag()));
        const QString shared =
            m_dir.filePath(QStringLiteral("shared-%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(shared + QLatin1Char('/') + m_hash));
        QVERIFY(QDir().mkpath(m_home + QStringLiteral("/.cache")));
        // Either way cacheFolder()/hash exists afterwards. The rename needs the target to be
        // absent, which the fresh home from init() ensures.
        if (change == QLatin1String("link")) {
            QVERIFY(QFile::link(shared, cacheFolder()));
        } else {
            QVERIFY(QDir().rename(shared, cacheFolder()));
        }
        const QString plantedProgram =
            cacheFolder() + QLatin1Char('/') + m_hash + QStringLiteral("/Quorrel");
        // The planted program leaves a mark if it is ever run. The path is in single quotes
        // because the row names in it contain spaces.
        writeFile(plantedProgram, QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(planted).toUtf8());
        // Readable and executable by others too, so that file permissions alone are not what keeps
        // it from running.
        QVERIFY(QFile::setPermissions(plantedProgram, QFile::ReadOwner | QFile::ExeOwner |
                                                          QFile::ExeOther | QFile::ReadOther));
        if (change != QLatin1String("link")) {
            // "chmod 777" becomes the command "chmod" with "777" and the folder. Only the cache
            // folder itself is changed, not what lies in it.
            const QStringList words = change.split(QLatin1Char(' '));
            QCOMPARE(QProcess::execute(words[0], {words[1], cacheFolder()}), 0);
        }
        // The local variable hides the method of the same name, hence this->.
        QProcessEnvironment environment = this->environment();
        const QString runtime = m_home + QStringLiteral("/runtime");
        if (withRuntimeFolder) {
            QVERIFY(QDir().mkpath(runtime));
            // mkpath() leaves the mode to the umask; the folder is narrowed to its owner so that
            // it counts as private.
            QVERIFY(QFile::setPermissions(runtime,
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        }
        const Run result = run(m_program, environment);
        QVERIFY(!QFileInfo::exists(planted));
        if (withRuntimeFolder) {
            QCOMPARE(result.exitCode, 0);
            QVERIFY2(result.out.startsWith(runtime + QStringLiteral("/quorrel/") + m_hash),
                     qPrintable(result.out));
        } else {
            QCOMPARE(result.exitCode, 127);
            QVERIFY2(result.err.contains(QLatin1String("private folder")), qPrintable(result.err));
        }
    }

    // What a killed unpacking left is never taken for the program, and goes;
    // that of one still running stays.
    void removesWhatKilledStartsLeft()
    {
        QVERIFY(QDir().mkpath(cacheFolder()));
        QProcess living;
        living.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(living.waitForStarted());
        QProcess dead;
        dead.start(QStringLiteral("true"), QStringList());
        QVERIFY(dead.waitForFinished());
        const QString stale =
            cacheFolder() + QStringLiteral("/.tmp-%1-abcdef").arg(dead.processId());
        // The number in the name is the id of the running sleep, which marks this folder as still
        // in use.
        const QString busy =
            cacheFolder() + QStringLiteral("/.tmp-%1-abcdef").arg(living.processId());
        QVERIFY(QDir().mkpath(stale + QStringLiteral("/lib")));
        QVERIFY(QDir().mkpath(busy));
        QCOMPARE(run(m_program, environment()).exitCode, 0);
        QVERIFY(!QFileInfo::exists(stale));
        QVERIFY(QFileInfo::exists(busy));
        living.kill();
        living.waitForFinished();
    }

    // What another version unpacked goes once it is old and nothing runs
    // from it.
    void removesOtherVersionsNobodyRuns()
    {
        // A folder name as long as a real hash, made of one repeated digit, such as "111…" for
        // '1'.
        const auto version = [this](char digit) {
            return cacheFolder() + QLatin1Char('/') + QString(QUORREL_BUNDLE_HASH_LENGTH, digit);
        };
        for (const char digit : {'1', '2', '3'})
            QVERIFY(QDir().mkpath(version(digit)));
        QVERIFY(
            QFile::copy(QStringLiteral("/bin/sleep"), version('3') + QStringLiteral("/Quorrel")));
        QProcess running;
        running.start(version('3') + QStringLiteral("/Quorrel"), {QStringLiteral("30")});
        QVERIFY(running.waitForStarted());
        // Done after the copy, because adding a file to a folder renews its time. Folders 1 and 3
        // are now equally old, so only the program running from 3 can save it; 2 keeps its fresh
        // time.
        for (const char digit : {'1', '3'})
            QCOMPARE(QProcess::execute(
                         QStringLiteral("touch"),
                         {QStringLiteral("-d"), QStringLiteral("2 hours ago"), version(digit)}),
                     0);
        QCOMPARE(run(m_program, environment()).exitCode, 0);
        QVERIFY(!QFileInfo::exists(version('1')));
        // Unpacked minutes ago: its start may be under way.
        QVERIFY(QFileInfo::exists(version('2')));
        QVERIFY(QFileInfo::exists(version('3')));
        running.kill();
        running.waitForFinished();
    }

    void startsAtOnceAllSucceed()
    {
        // QProcess cannot be copied or moved, so the vector holds pointers.
        std::vector<std::unique_ptr<QProcess>> starts;
        for (int i = 0; i < 6; ++i) {
            starts.push_back(std::make_unique<QProcess>());
            starts.back()->setProcessEnvironment(environment());
            // start() does not wait for the program to end, so the six launchers overlap on an
            // empty cache; waiting begins only in the next loop.
            starts.back()->start(m_program, QStringList());
        }
        for (const auto &start : starts) {
            QVERIFY(start->waitForFinished(30000));
            QCOMPARE(start->exitCode(), 0);
        }
        // Hidden entries are listed as well, so a leftover ".tmp-" folder from any of the six
        // would fail the comparison.
        QCOMPARE(
            QDir(cacheFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{m_hash});
    }

    // A download cut short or damaged says so and runs nothing.
    void refusesADamagedFile_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("cut short") << "cut";
        QTest::newRow("a byte of the carried files changed") << "flip";
    }
    void refusesADamagedFile()
    {
        QFETCH(QString, damage);
        const QString copy = m_dir.filePath(QStringLiteral("damaged-%1").arg(damage));
        // QFile::copy() does not overwrite an existing file.
        QFile::remove(copy);
        QVERIFY(QFile::copy(m_program, copy));
        QFile file(copy);
        QVERIFY(file.open(QIODevice::ReadWrite));
        if (damage == QLatin1String("cut")) {
            // The last bytes of the file are then no longer the trailer.
            QVERIFY(file.resize(file.size() - 1000));
        } else {
            // Inside the packed files.
            QuorrelBundleTrailer trailer;
            QVERIFY(file.seek(file.size() - qint64(sizeof trailer)));
            file.read(reinterpret_cast<char *>(&trailer), sizeof trailer);
            // The middle of the packed files: with an offset of 1000 and a size of 500 this is
            // byte 1250.
            QVERIFY(file.seek(qint64(trailer.bundleOffset + trailer.bundleSize / 2)));
            char byte = 0;
            file.getChar(&byte);
            // getChar() moved one byte on; stepping back makes putChar() overwrite the byte just
            // read.
            file.seek(file.pos() - 1);
            // XOR with a value other than zero changes whatever byte is there, for example 0x00 to
            // 0x55. The file's length and trailer stay as they were, so only the content can give
            // the damage away.
            file.putChar(char(byte ^ 0x55));
        }
        // Writes out the buffered byte, and Linux refuses to execute a file that is still open for
        // writing.
        file.close();
        const Run result = run(copy, environment());
        QCOMPARE(result.exitCode, 127);
        QVERIFY2(result.err.contains(QLatin1String("damaged")), qPrintable(result.err));
        QVERIFY(result.out.isEmpty());
        // Nothing may be left unpacked, not even a hidden folder. A cache folder that was never
        // made also gives an empty list.
        QCOMPARE(
            QDir(cacheFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
    }
};

MIRELCAP_TEST_MAIN(TestLauncher)
#include "tst_launcher.moc"
