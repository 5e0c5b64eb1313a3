/*
 * Sources a bash script into short-lived bash processes and checks what its functions print,
 * return and leave on disk. The test slots hand a snippet and environment entries to script() and
 * judge the Result it returns. The set-up slot obtains one real system and keeps its path in
 * m_root, which the slots that enter a system reuse, so it must succeed first. Slots about
 * creation and pruning work in their own folders under m_dir, and the creation ones put a fake
 * mmdebstrap first on PATH. Mount tables, folder listings and a start counter supply the evidence
 * that output alone cannot.
 */
#include "support/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <unistd.h>

// The script that makes and enters the kept Debian systems other tests
// install the product into. A made system is real (Debian's archive); its
// failures are shown with a stand-in mmdebstrap, since the archive cannot be
// made to fail on demand.
class TestPristine : public QObject
{
    Q_OBJECT

    struct Result {
        // Stays -1 when bash runs out of time or is ended by a signal, so it never equals a real
        // exit status.
        int exitCode = -1;
        QString out;
        QString err;
    };

    // Runs a bash snippet with the script sourced.
    static Result script(const QString &snippet, const QStringList &environment = {},
                         int timeout_ms = 600000)
    {
        QProcess bash;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Splits at the first '=' only, so a value may hold more of them: "A=b=c" sets A to "b=c".
        for (const QString &entry : environment)
            env.insert(entry.section('=', 0, 0), entry.section('=', 1));
        bash.setProcessEnvironment(env);
        // A command that reads its input gets end of file at once instead of waiting until the
        // timeout.
        bash.setStandardInputFile(QProcess::nullDevice());
        // With -c, the first argument after the snippet becomes $0, so the script's path reaches
        // source without being quoted into the snippet. Under set -u, a variable missing from the
        // environment stops the run instead of expanding to nothing.
        bash.start("bash", {"-c", "set -u; source \"$0\"; " + snippet, PRISTINE_SCRIPT});
        Result result;
        // On a timeout both texts stay empty too, so a check on an error message fails then, even
        // where a nonzero exit code is expected.
        if (!bash.waitForFinished(timeout_ms)) {
            bash.kill();
            bash.waitForFinished();
            return result;
        }
        result.exitCode = bash.exitStatus() == QProcess::NormalExit ? bash.exitCode() : -1;
        result.out = QString::fromUtf8(bash.readAllStandardOutput()).trimmed();
        result.err = QString::fromUtf8(bash.readAllStandardError());
        return result;
    }

    // Lists the mount points at or below the folder, as this test process sees them. An unreadable
    // table gives a non-empty list, so comparing with an empty one fails rather than passes.
    static QStringList mountsUnder(const QString &folder)
    {
        QFile mountinfo("/proc/self/mountinfo");
        if (!mountinfo.open(QIODevice::ReadOnly))
            return {"(mountinfo unreadable)"};
        QStringList found;
        for (const QByteArray &line : mountinfo.readAll().split('\n')) {
            // The fifth field of a mountinfo line is the mount point. The slash added below keeps
            // /a/x from matching /a/xy.
            const QString target = QString::fromUtf8(line).section(' ', 4, 4);
            if (target == folder || target.startsWith(folder + '/'))
                found << target;
        }
        return found;
    }

    // A stand-in mmdebstrap on PATH: runs the given shell body with the
    // target folder as $1 (after the release), counting its starts.
    QString fakeMmdebstrap(const QString &body)
    {
        const QString bin = m_dir.path() + "/bin";
        QDir().mkpath(bin);
        QFile file(bin + "/mmdebstrap");
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // The loop drops the options and keeps the other arguments in order: each round appends a
        // plain argument to the end, then shifts the front one off. "--x trixie /dir" ends as
        // $1=trixie, $2=/dir, and the bodies below use $2 as the target.
        file.write(("#!/bin/bash\n"
                    "for a; do case $a in --*) ;; *) set -- \"$@\" \"$a\" ;; esac; shift; done\n"
                    "echo started >> \"" +
                    m_dir.path() + "/starts\"\n" + body + "\n")
                       .toUtf8());
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        // Each call restarts the count. It also replaces the one shared fake, so only the latest
        // body is in force.
        QFile::remove(m_dir.path() + "/starts");
        return "PATH=" + bin + ":" + qEnvironmentVariable("PATH");
    }

    // Each start appends one line, so newlines are starts; without a file the count is 0.
    int starts() const
    {
        QFile file(m_dir.path() + "/starts");
        file.open(QIODevice::ReadOnly);
        return file.readAll().count('\n');
    }

    // Hidden entries are included because unfinished systems are looked for under names that begin
    // with ".making".
    QStringList entries(const QString &folder) const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_dir;
    QString m_root;

private slots:
    void initTestCase()
    {
        if (geteuid() != 0)
            QSKIP("Pristine systems need root");
        // The smallest real system: the kept one is shared with later runs.
        const Result made = script("pristine_root trixie");
        QVERIFY2(made.exitCode == 0, qPrintable(made.err));
        m_root = made.out;
        QVERIFY2(QFile::exists(m_root + "/usr/bin/env"), qPrintable(m_root));
    }

    void aKeptSystemIsFoundAgain()
    {
        const Result again = script("pristine_root trixie");
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(again.out, m_root);
        // Another package list is another system, whatever the order.
        const QStringList environment{"MIRELCAP_PRISTINE_DIR=" + m_dir.path() + "/lists",
                                      fakeMmdebstrap("true")};
        const Result listed = script("pristine_root trixie hello nano", environment);
        // Naming nano twice also checks that duplicates do not make a different system.
        const Result reordered = script("pristine_root trixie nano hello nano", environment);
        QCOMPARE(listed.exitCode, 0);
        QCOMPARE(reordered.out, listed.out);
        QVERIFY(listed.out != m_root);
    }

    void aCommandRunsInsideAsAnOrdinaryUser()
    {
        QFile shared(m_dir.path() + "/shared.txt");
        QVERIFY(shared.open(QIODevice::WriteOnly));
        shared.write("from the host\n");
        shared.close();
        // Prints seven lines, one for each thing checked below. The awk count is the number of
        // mounts at "/" seen inside, and "mounted" appears only if ls finds all three paths. Exit
        // code 3 shows that the command's own status comes through.
        const Result run = script("pristine_run \"$ROOT\" --user tester --bind "
                                  "\"$SHARED:/mnt/shared.txt\" --env 'GREETING=a b' -- "
                                  "sh -c 'id -u; cat /etc/debian_version; cat /mnt/shared.txt; "
                                  "echo \"$GREETING\"; echo \"$HOME\"; "
                                  "awk \"\\$5 == \\\"/\\\"\" /proc/self/mountinfo | wc -l; ls "
                                  "/dev/pts/ptmx /proc/self/status "
                                  "/sys/kernel >/dev/null && echo mounted; exit 3'",
                                  {"ROOT=" + m_root, "SHARED=" + shared.fileName()});
        QCOMPARE(run.exitCode, 3);
        const QStringList lines = run.out.split('\n');
        QCOMPARE(lines.size(), 7);
        // Ordinary users start at 1000 on Debian; text that is no number converts to 0 and fails
        // as well.
        QVERIFY2(lines[0].toInt() >= 1000, qPrintable(run.out));
        QVERIFY2(lines[1].startsWith("13"), qPrintable(run.out));
        QCOMPARE(lines.mid(2),
                 (QStringList{"from the host", "a b", "/home/tester", "1", "mounted"}));
        QCOMPARE(mountsUnder(m_root), QStringList{});
    }

    void rootIsTheDefaultAndTheHostSeesNothingMounted()
    {
        const Result run =
            script("pristine_run \"$ROOT\" -- sh -c 'id -u; sleep 1 & wait'", {"ROOT=" + m_root});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QStringLiteral("0"));
        QCOMPARE(mountsUnder(m_root), QStringList{});
    }

    // The arguments are pasted into a bash snippet as they stand, so a row must quote what bash
    // would interpret, as 'a;b' does.
    void badArgumentsAreNamed_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("no command") << "--user tester --"
                                    << "no command";
        QTest::newRow("relative bind") << "--bind /tmp:tmp -- true"
                                       << "HOSTPATH:/PATH";
        QTest::newRow("bad user") << "--user 'a;b' -- true"
                                  << "not a user name";
        QTest::newRow("unknown option") << "--frobnicate -- true"
                                        << "unknown option";
        QTest::newRow("environment") << "--env =x -- true"
                                     << "NAME=VALUE";
    }
    void badArgumentsAreNamed()
    {
        QFETCH(QString, arguments);
        QFETCH(QString, message);
        const Result run = script("pristine_run \"$ROOT\" " + arguments, {"ROOT=" + m_root});
        QVERIFY(run.exitCode != 0);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
    }

    void aFailedCreationLeavesNothingToTrust()
    {
        const QString dir = m_dir.path() + "/failed";
        // The fake fails only after creating usr/bin/env, so the half-made tree already resembles
        // a finished one. Standard output must stay empty, since callers take it as the system's
        // path.
        const Result run =
            script("pristine_root trixie nano",
                   {"MIRELCAP_PRISTINE_DIR=" + dir,
                    fakeMmdebstrap("mkdir -p \"$2/usr/bin\"; touch \"$2/usr/bin/env\"; exit 1")});
        QVERIFY(run.exitCode != 0);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains("mmdebstrap failed"), qPrintable(run.err));
        QCOMPARE(entries(dir).filter(QRegularExpression("^trixie|^\\.making")), QStringList{});
    }

    void anInterruptedCreationIsMadeAnew()
    {
        const QString dir = m_dir.path() + "/interrupted";
        // The maker dies half-way, as with a killed CI run.
        const Result killed =
            script("export TOP=$$; pristine_root trixie nano",
                   {"MIRELCAP_PRISTINE_DIR=" + dir,
                    fakeMmdebstrap("mkdir -p \"$2/usr/bin\"; touch \"$2/usr/bin/env\"; "
                                   "p=$$; while [ $p != $TOP ]; do pids=\"$pids $p\"; "
                                   "p=$(ps -o ppid= -p $p | tr -d ' '); done; "
                                   "kill -KILL $TOP $pids")});
        QVERIFY(killed.exitCode != 0);
        QCOMPARE(entries(dir).filter(QRegularExpression("^trixie")), QStringList{});
        QCOMPARE(entries(dir).filter(QRegularExpression("^\\.making")).size(), 1);

        const Result made =
            script("pristine_root trixie nano",
                   {"MIRELCAP_PRISTINE_DIR=" + dir,
                    fakeMmdebstrap("mkdir -p \"$2/usr/bin\"; touch \"$2/usr/bin/env\"")});
        QCOMPARE(made.exitCode, 0);
        QVERIFY(made.out.startsWith(dir + "/trixie-"));
        QCOMPARE(entries(dir).filter(QRegularExpression("^\\.making")), QStringList{});
        // The system's / is entered by ordinary users.
        QVERIFY(QFile(made.out).permissions() & QFileDevice::ExeOther);
    }

    void onlyOutdatedSystemsNobodyUsesArePruned()
    {
        const QString dir = m_dir.path() + "/pruned";
        for (const char *name : {"trixie-current", "trixie-old", "trixie-busy", "bookworm-other"})
            QVERIFY(QDir().mkpath(dir + '/' + name + "/usr/bin"));
        // The background flock holds a shared lock on trixie-busy for five seconds, and the short
        // sleep lets it take hold before pruning starts. Only trixie-old may go: bookworm-other
        // belongs to another release.
        const Result pruned = script("flock --shared \"$DIR/trixie-busy\" sleep 5 & sleep 0.5; "
                                     "pristine_prune \"$DIR/trixie-current\"",
                                     {"DIR=" + dir});
        QCOMPARE(pruned.exitCode, 0);
        QVERIFY2(pruned.err.contains("trixie-busy"), qPrintable(pruned.err));
        QCOMPARE(entries(dir), (QStringList{"bookworm-other", "trixie-busy", "trixie-current"}));
    }

    void aSystemInUseIsHeld()
    {
        // While the command sleeps inside, an exclusive lock on the root must be refused. With
        // --nonblock flock then exits with 1 instead of waiting, and that is the status echoed.
        const Result held = script("pristine_run \"$ROOT\" -- sleep 3 & sleep 1; "
                                   "flock --exclusive --nonblock \"$ROOT\" true; echo $?; wait",
                                   {"ROOT=" + m_root});
        QCOMPARE(held.out, QStringLiteral("1"));
    }

    void twoCallersMakeOneSystem()
    {
        const QString dir = m_dir.path() + "/together";
        // The fake's two-second sleep keeps the first creation open while the second caller
        // arrives. Both must print the same path, yet mmdebstrap may start only once.
        const QString snippet = "pristine_root trixie nano & pristine_root trixie nano; wait";
        const Result both = script(snippet, {"MIRELCAP_PRISTINE_DIR=" + dir,
                                             fakeMmdebstrap("sleep 2; mkdir -p \"$2/usr/bin\"")});
        QCOMPARE(both.exitCode, 0);
        const QStringList paths = both.out.split('\n');
        QCOMPARE(paths.size(), 2);
        QCOMPARE(paths[0], paths[1]);
        QCOMPARE(starts(), 1);
    }
};

MIRELCAP_TEST_MAIN(TestPristine)
#include "tst_pristine.moc"
