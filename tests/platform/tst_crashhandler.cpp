/*
 * Starts a separate program that crashes on purpose and inspects what its crash handler leaves in
 * the working directory. Each test uses a fresh temporary folder as that directory, so any file
 * found there comes from the probe. The first test expects one report with a matching name and
 * text, the second expects none when the probe runs under gdb.
 */
#include "support/testenvironment.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStandardPaths>

class TestCrashHandler : public QObject
{
    Q_OBJECT

private slots:
    void aCrashWritesOneReport()
    {
        QTemporaryDir folder;
        QProcess probe;
        probe.setWorkingDirectory(folder.path());
        const QDateTime before = QDateTime::currentDateTime();
        probe.start(QStringLiteral(CRASH_PROBE), QStringList());
        QVERIFY(probe.waitForStarted(10000));
        // Must be read before the process is seen to finish, since QProcess reports 0 afterwards.
        // The report's name contains this number twice.
        const QString pid = QString::number(probe.processId());
        QVERIFY(probe.waitForFinished(10000));
        // The handler must not turn the crash into a normal exit: the parent still sees the
        // process die from the signal.
        QCOMPARE(probe.exitStatus(), QProcess::CrashExit);

        const QStringList reports = QDir(folder.path()).entryList(QDir::Files);
        QCOMPARE(reports.size(), 1);
        const QRegularExpression name(
            QStringLiteral("^video-capture-v3\\.2\\.9-(\\d{8}-\\d{6})-%1-%1\\.dmp$").arg(pid));
        const QRegularExpressionMatch match = name.match(reports.first());
        QVERIFY2(match.hasMatch(), qPrintable(reports.first()));
        const QDateTime stamp =
            QDateTime::fromString(match.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
        QVERIFY(stamp.isValid());
        // The name holds whole seconds only, so the stamp can lie slightly before the start time.
        // The absolute difference allows for that.
        QVERIFY(qAbs(stamp.secsTo(before)) <= 5);

        QFile report(QDir(folder.path()).filePath(reports.first()));
        QVERIFY(report.open(QIODevice::ReadOnly));
        const QByteArray text = report.readAll();
        // Signal 11 is SIGSEGV on Linux, and address 0x0 is the null pointer the probe writes to.
        QVERIFY(text.startsWith("signal 11\nfault address 0x0\nbacktrace:\n"));
        QVERIFY2(text.contains("main"), text.constData());
    }

    void nothingIsWrittenUnderADebugger()
    {
        const QString gdb = QStandardPaths::findExecutable(QStringLiteral("gdb"));
        if (gdb.isEmpty())
            QSKIP("gdb is not installed");
        QTemporaryDir folder;
        QProcess debugger;
        debugger.setWorkingDirectory(folder.path());
        // By default gdb would stop at the signal and the handler would never run. "nostop pass"
        // hands it on to the probe, so a missing report is the handler's own decision.
        debugger.start(gdb, {QStringLiteral("-q"), QStringLiteral("-batch"),
                             QStringLiteral("-ex"), QStringLiteral("handle SIGSEGV nostop noprint pass"),
                             QStringLiteral("-ex"), QStringLiteral("run"),
                             QStringLiteral("--args"), QStringLiteral(CRASH_PROBE)});
        QVERIFY(debugger.waitForFinished(60000));
        const QByteArray said = debugger.readAll();
        // Proves that the probe really crashed. Without it an empty folder could also mean that
        // gdb failed to start it.
        QVERIFY2(said.contains("SIGSEGV"), said.constData());
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
    }
};

MIRELCAP_TEST_MAIN(TestCrashHandler)
#include "tst_crashhandler.moc"
