/*
 * Tests, against real child processes, the routines that end programs by folder and name and those
 * that start a program, waiting for it or not. Executables and scripts are made in one temporary
 * folder that lasts for the whole test object, so file names must differ between cases that need
 * different contents. Processes started through QProcess are listed as they are made, and the
 * cleanup after each case kills and deletes them even when a check returned early. The start
 * routines are judged by what small scripts write to disk as well as by the returned number.
 */
#include "core/processroutines.h"
#include "support/testenvironment.h"
#include "testfiles.h"

#include <QProcess>

#include <csignal>
#include <unistd.h>

// Real processes: copies of sleep(1) under chosen executable names.
class TestProcessRoutines : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QList<QProcess *> m_processes;

    QString program(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        // QFile::copy does not overwrite, so a second start under the same name reuses the file.
        if (!QFile::exists(path))
            QFile::copy(QStringLiteral("/bin/sleep"), path);
        return path;
    }

    QProcess *start(const QString &name)
    {
        auto *process = new QProcess(this);
        process->start(program(name), {QStringLiteral("300")});
        // Listed before the wait, so that cleanup also deletes a process that failed to start; the
        // caller then gets null and must check it.
        m_processes.append(process);
        return process->waitForStarted(30000) ? process : nullptr;
    }

    QString script(const QString &name, const QByteArray &body)
    {
        const QString path = m_dir.filePath(name);
        writeFile(path, "#!/bin/sh\n" + body, true);
        return path;
    }

private slots:
    void cleanup()
    {
        for (QProcess *process : qAsConst(m_processes)) {
            process->kill();
            process->waitForFinished(30000);
        }
        qDeleteAll(m_processes);
        // The list outlives the case; pointers left in it would be deleted again by the next
        // cleanup.
        m_processes.clear();
    }

    void endsOnlyTheProgramsOfTheFolder()
    {
        // Names no other program on this machine has.
        const QString name = QStringLiteral("EndProbe%1").arg(QCoreApplication::applicationPid());
        QProcess *first = start(name);
        QProcess *second = start(name);
        // With process id 123 this file is "ENDPROBE123 ": case and the trailing space must not
        // keep it from matching "endprobe123".
        QProcess *padded = start(name.toUpper() + QStringLiteral(" "));
        // "EndProbe1232" only begins with the name, which must not be enough to match.
        QProcess *otherName = start(name + QStringLiteral("2"));
        QProcess *otherFolder = start(QStringLiteral("elsewhere/") + name);
        QVERIFY(first && second && padded && otherName && otherFolder);
        QTRY_VERIFY(OpenProcessByName(name.toLower()) != 0);

        QVERIFY(EndProgramsIn(m_dir.path(), name.toLower()));
        // Ended as a closed program ends, not killed (possibly noticed while
        // the routine waited).
        for (QProcess *ended : {first, second, padded}) {
            QVERIFY(ended->state() == QProcess::NotRunning || ended->waitForFinished(30000));
            QCOMPARE(ended->exitStatus(), QProcess::CrashExit);
            // After a crash exit on Unix, QProcess gives the signal's number as the exit code.
            QCOMPARE(ended->exitCode(), int(SIGTERM));
        }
        QCOMPARE(otherName->state(), QProcess::Running);
        QCOMPARE(otherFolder->state(), QProcess::Running);
        // Nothing to end is no failure.
        QVERIFY(EndProgramsIn(m_dir.path(), name));
    }

    void aProgramThatStaysIsEndedAfterTheGrace()
    {
        const QString name = QStringLiteral("StayProbe%1").arg(QCoreApplication::applicationPid());
        const QString shell = m_dir.filePath(name);
        QVERIFY(QFile::copy(QStringLiteral("/bin/sh"), shell));
        auto *process = new QProcess(this);
        m_processes.append(process);
        process->start(shell, {QStringLiteral("-c"), QStringLiteral("trap '' TERM; echo ready; "
                                                                    "while :; do sleep 1; done")});
        // "ready" is printed after the trap is set. Without this wait SIGTERM could arrive first
        // and end the shell, and the grace would go untested.
        QVERIFY(process->waitForReadyRead(30000));

        QVERIFY(EndProgramsIn(m_dir.path(), name, 500));
        QVERIFY(process->state() == QProcess::NotRunning || process->waitForFinished(30000));
        QCOMPARE(process->exitCode(), int(SIGKILL));
    }

    void runAndWaitGivesTheExitCode()
    {
        const QString folder = m_dir.filePath(QStringLiteral("work dir"));
        QDir().mkpath(folder);
        // The script lies outside the work folder, so where.txt turns up there only if the folder
        // was really made current.
        const QString path = script(QStringLiteral("exit7.sh"), "pwd > where.txt\nexit 7\n");
        QCOMPARE(RunAsShellUser(path, false, true, true, folder), 7);
        QCOMPARE(fileBytes(folder + "/where.txt"), folder.toUtf8() + "\n");
        QCOMPARE(RunWithOwnToken(path, false, false, true, folder), 7);
    }

    void detachedStartGivesTheProcessId()
    {
        // The rename makes pid.txt appear with its contents complete, so waiting for the file to
        // exist is enough before reading it.
        const QString path = script(QStringLiteral("detached.sh"),
                                    "echo $$ > pid.txt.part\nmv pid.txt.part pid.txt\n");
        // With the fourth argument false the result is the process id; with true, as in the case
        // above, it is the exit code.
        const qint64 pid = RunAsShellUser(path, false, true, false, m_dir.path());
        QVERIFY(pid > 0);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_dir.filePath("pid.txt")), 30000);
        QCOMPARE(fileBytes(m_dir.filePath("pid.txt")).trimmed(), QByteArray::number(pid));
    }

    void theDesktopUserIsTheOneWhoRanSudo()
    {
        if (geteuid() != 0)
            QSKIP("needs root, as under sudo");
        // A folder the other user may write to.
        QTemporaryDir shared;
        // QTemporaryDir makes its folder for the owner alone, so the other user could not even
        // enter it.
        QFile::setPermissions(shared.path(), QFileDevice::Permissions(0x7777));
        const QString path = shared.filePath(QStringLiteral("whoami.sh"));
        QVERIFY(writeFile(path, "#!/bin/sh\nid -u > uid.txt\nid -g >> uid.txt\n"));
        QFile::setPermissions(path, QFileDevice::Permissions(0x5555));
        qputenv("SUDO_UID", "65534");
        qputenv("SUDO_GID", "65534");
        const qint64 code = RunAsShellUser(path, false, true, true, shared.path());
        // Read before the next run, which overwrites uid.txt.
        const QByteArray desktopUser = fileBytes(shared.filePath("uid.txt"));
        QCOMPARE(RunAsShellUser(path, true, true, true, shared.path()), 0);
        const QByteArray ownUser = fileBytes(shared.filePath("uid.txt"));
        qunsetenv("SUDO_UID");
        qunsetenv("SUDO_GID");
        QCOMPARE(code, 0);
        QCOMPARE(desktopUser, QByteArray("65534\n65534\n"));
        QCOMPARE(ownUser, QByteArray("0\n0\n"));
    }

    void nothingStartedGivesZero()
    {
        QCOMPARE(RunAsShellUser(m_dir.filePath("missing"), false, true, false, QString()), 0);
        // A waited run also gives 0 when nothing started, the same number as a script that
        // succeeded.
        QCOMPARE(RunAsShellUser(m_dir.filePath("missing"), false, true, true, QString()), 0);
        const QString path = script(QStringLiteral("ok.sh"), "exit 0\n");
        QCOMPARE(RunAsShellUser(path, false, true, false, m_dir.filePath("no folder")), 0);
        QVERIFY(IsVistaOrLater());
    }
};

MIRELCAP_TEST_MAIN(TestProcessRoutines)
#include "tst_processroutines.moc"
