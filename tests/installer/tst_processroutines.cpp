#include "core/processroutines.h"
#include "support/testenvironment.h"

#include <QProcess>

#include <csignal>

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
        if (!QFile::exists(path))
            QFile::copy(QStringLiteral("/bin/sleep"), path);
        return path;
    }

    QProcess *start(const QString &name)
    {
        auto *process = new QProcess(this);
        process->start(program(name), {QStringLiteral("300")});
        m_processes.append(process);
        return process->waitForStarted(30000) ? process : nullptr;
    }

    QString script(const QString &name, const QByteArray &body)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("#!/bin/sh\n" + body);
        file.close();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void cleanup()
    {
        for (QProcess *process : qAsConst(m_processes)) {
            process->kill();
            process->waitForFinished(30000);
        }
        qDeleteAll(m_processes);
        m_processes.clear();
    }

    void killsEveryMatchAndNothingElse()
    {
        // Names no other program on this machine has: the routine ends every
        // process of the user with the name.
        const QString name = QStringLiteral("KillProbe%1").arg(QCoreApplication::applicationPid());
        QProcess *first = start(name);
        QProcess *second = start(name);
        QProcess *padded = start(name.toUpper() + QStringLiteral(" "));
        QProcess *other = start(name + QStringLiteral("2"));
        QVERIFY(first && second && padded && other);
        QTRY_VERIFY(OpenProcessByName(name.toLower()) != 0);

        QVERIFY(KillProcessByName(name.toLower()));
        for (QProcess *killed : {first, second, padded}) {
            QVERIFY(killed->waitForFinished(30000));
            QCOMPARE(killed->exitStatus(), QProcess::CrashExit);
        }
        QCOMPARE(other->state(), QProcess::Running);
        QCOMPARE(OpenProcessByName(name), 0);
        QCOMPARE(OpenProcessByName(name + QStringLiteral("2")), other->processId());
        // Nothing to kill is no failure.
        QVERIFY(KillProcessByName(name));
    }

    void runAndWaitGivesTheExitCode()
    {
        const QString folder = m_dir.filePath(QStringLiteral("work dir"));
        QDir().mkpath(folder);
        const QString path = script(QStringLiteral("exit7.sh"), "pwd > where.txt\nexit 7\n");
        QCOMPARE(RunAsShellUser(path, false, true, true, folder), 7);
        QCOMPARE(contents(folder + "/where.txt"), folder.toUtf8() + "\n");
        QCOMPARE(RunWithOwnToken(path, false, false, true, folder), 7);
    }

    void detachedStartGivesTheProcessId()
    {
        const QString path = script(QStringLiteral("detached.sh"),
                                    "echo $$ > pid.txt.part\nmv pid.txt.part pid.txt\n");
        const qint64 pid = RunAsShellUser(path, false, true, false, m_dir.path());
        QVERIFY(pid > 0);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_dir.filePath("pid.txt")), 30000);
        QCOMPARE(contents(m_dir.filePath("pid.txt")).trimmed(), QByteArray::number(pid));
    }

    void nothingStartedGivesZero()
    {
        QCOMPARE(RunAsShellUser(m_dir.filePath("missing"), false, true, false, QString()), 0);
        QCOMPARE(RunAsShellUser(m_dir.filePath("missing"), false, true, true, QString()), 0);
        const QString path = script(QStringLiteral("ok.sh"), "exit 0\n");
        QCOMPARE(RunAsShellUser(path, false, true, false, m_dir.filePath("no folder")), 0);
        QVERIFY(IsVistaOrLater());
    }
};

MIRELCAP_TEST_MAIN(TestProcessRoutines)
#include "tst_processroutines.moc"
