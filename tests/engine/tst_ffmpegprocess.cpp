/*
 * Runs FFmpegProcess against a fake ffmpeg and checks what it relays, what it keeps, and how it
 * reports each way a run can start or end. Command-line switches make the fake print three lines,
 * exit after a time, or ignore "q" or SIGTERM. Signal spies are attached before the step that
 * fires them, and the waits keep the event loop turning so that the signals can arrive. The last
 * test works on whole processes instead, through a host program that is killed.
 */
#include "engine/ffmpegprocess.h"
#include "support/processes.h"
#include "support/testenvironment.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <csignal>

namespace
{

// The program's path is fixed when the test is built. Without arguments the fake prints a banner,
// then status lines until it is stopped.
FFmpegCommand fake(const QStringList &arguments = {})
{
    return {QStringLiteral(FAKE_FFMPEG), arguments};
}

// Asks the run to end and waits for its end as the recorder's parts do.
bool stopped(FFmpegProcess &run)
{
    // The run must still be going here: one that has already ended would send no further signal,
    // and the wait would use up its 5 seconds and fail.
    QSignalSpy finished(&run, &FFmpegProcess::sig_finished);
    run.requestStop();
    return finished.wait(5000) && !run.isRunning() && run.exitedCleanly();
}

} // namespace

// The 5000 ms waits are upper limits and end as soon as the signal comes. The fixed qWait calls
// before a count of finished signals always take their full time, because they look for a signal
// that must not come.
class TestFFmpegProcess : public QObject
{
    Q_OBJECT

private slots:
    void relaysOneLinePerBlockAndKeepsTheBanner()
    {
        FFmpegProcess run;
        QSignalSpy lines(&run, &FFmpegProcess::sig_readyRead);
        QCOMPARE(run.start(fake()), 0);
        QVERIFY(run.isRunning());
        // The first signal belongs to the banner, so more are needed before the last one can be a
        // status line.
        QTRY_VERIFY(lines.size() >= 3);
        QCOMPARE(lines.first().first().toString(),
                 QStringLiteral("ffmpeg version 5.1-fake Copyright (c) 2000-2022\n"));
        // This word is in a later line of the banner, which the signal did not carry; output() is
        // where it can be found.
        QVERIFY(run.output().contains(QStringLiteral("libpostproc")));
        QVERIFY(lines.last().first().toString().contains(QStringLiteral(" time=00:00:")));
    }

    void threeLinesInOneBlock()
    {
        FFmpegProcess run;
        QSignalSpy lines(&run, &FFmpegProcess::sig_readyRead);
        QCOMPARE(run.start(fake({QStringLiteral("--three-lines")})), 0);
        QTRY_COMPARE(lines.size(), 1);
        QCOMPARE(lines.first().first().toString(), QStringLiteral("one\n"));
        // The signal took the first line of the block and output() holds the rest, so a reader who
        // needs everything has to join the two or use transcript().
        QCOMPARE(run.output(), QStringLiteral("two\nthree\n"));
        QVERIFY(stopped(run));
    }

    void transcriptKeepsWhatLaterBlocksSaid()
    {
        FFmpegProcess run;
        QSignalSpy lines(&run, &FFmpegProcess::sig_readyRead);
        QCOMPARE(run.start(fake()), 0);
        QTRY_VERIFY(lines.size() >= 3);
        // The fake prints its farewell only once it is asked to stop, so the checks below have to
        // follow the end of the run.
        QVERIFY(stopped(run));
        // The kept output is the banner block only; the transcript has it all.
        QVERIFY(!run.output().contains(QStringLiteral("Exiting normally")));
        QVERIFY(run.transcript().startsWith(QStringLiteral("ffmpeg version 5.1-fake")));
        QVERIFY(run.transcript().contains(QStringLiteral("libpostproc")));
        QVERIFY(run.transcript().contains(QStringLiteral(" time=00:00:")));
        QVERIFY(run.transcript().contains(QStringLiteral("Exiting normally")));
        QCOMPARE(run.start(fake({QStringLiteral("--three-lines")})), 0);
        // Compared as a whole, not searched: any text left over from the first run would make this
        // fail, so a new start has to begin an empty transcript.
        QTRY_VERIFY(run.transcript() == QStringLiteral("one\ntwo\nthree\n"));
        QVERIFY(stopped(run));
    }

    void startTwiceIsRefusedAndLeavesTheFirstRun()
    {
        FFmpegProcess run;
        QSignalSpy lines(&run, &FFmpegProcess::sig_readyRead);
        QCOMPARE(run.start(fake()), 0);
        QCOMPARE(run.start(fake()), int(FFmpegProcess::AlreadyRunning));
        QVERIFY(run.isRunning());
        // Counting from here shows that the first run is still being relayed after the refused
        // start: with 4 signals so far, the test passes at the seventh.
        const int before = lines.size();
        QTRY_VERIFY(lines.size() > before + 2);
        QVERIFY(stopped(run));
    }

    void aStopOnAFreshObjectDoesNothing()
    {
        FFmpegProcess run;
        QSignalSpy finished(&run, &FFmpegProcess::sig_finished);
        run.requestStop();
        run.abort();
        // Leaves time for a signal that was queued or delayed, which a check straight after the
        // calls would miss.
        QTest::qWait(100);
        QCOMPARE(finished.size(), 0);
    }

    void stopPolitelyEmitsFinishedOnce()
    {
        FFmpegProcess run;
        QSignalSpy finished(&run, &FFmpegProcess::sig_finished);
        QSignalSpy lines(&run, &FFmpegProcess::sig_readyRead);
        QCOMPARE(run.start(fake()), 0);
        QTRY_VERIFY(!lines.isEmpty()); // "q" is for a run that reads its input
        run.requestStop();
        QVERIFY(finished.wait(5000));
        QVERIFY(!run.isRunning());
        QVERIFY(run.exitedCleanly());
        // A second finished signal, for instance from a late step of the stop, would show up in
        // this time.
        QTest::qWait(200);
        QCOMPARE(finished.size(), 1);
    }

    // Ended at once, whatever the run does with "q" and SIGTERM.
    void abortEndsARunThatIgnoresEverything()
    {
        FFmpegProcess run;
        QSignalSpy finished(&run, &FFmpegProcess::sig_finished);
        QCOMPARE(run.start(fake({QStringLiteral("--ignore-q"), QStringLiteral("--ignore-term")})),
                 0);
        // Lets the fake get as far as ignoring "q" and SIGTERM; asked to end any earlier, it might
        // simply end and prove nothing.
        QTest::qWait(300);
        // The polite stop is left pending on purpose, so that abort has to cut it short.
        run.requestStop();
        run.abort();
        QVERIFY(finished.wait(5000));
        // A run that had to be killed counts as crashed, which sets it apart from the clean exit
        // after a polite stop.
        QVERIFY(run.crashed());
        QVERIFY(!run.isRunning());
    }

    void aRunThatEndsOnItsOwn()
    {
        FFmpegProcess run;
        QSignalSpy finished(&run, &FFmpegProcess::sig_finished);
        QCOMPARE(run.start(fake({QStringLiteral("--exit-after"), QStringLiteral("300")})), 0);
        QVERIFY(finished.wait(5000));
        QTest::qWait(200);
        QCOMPARE(finished.size(), 1);
        QVERIFY(!run.isRunning());
        // The object can start the next run.
        QCOMPARE(run.start(fake({QStringLiteral("--exit-after"), QStringLiteral("100")})), 0);
        // The spy still holds the first run's signal, but wait() returns true only for a new one,
        // so this is the second run's end.
        QVERIFY(finished.wait(5000));
    }

    // Said at once or through the run's end, never by waiting for the start.
    void aMissingProgramDidNotStart()
    {
        FFmpegProcess run(2000);
        QSignalSpy finished(&run, &FFmpegProcess::sig_finished);
        const int code = run.start({QStringLiteral("/nonexistent/ffmpeg"), {}});
        if (code == FFmpegProcess::Success)
            QVERIFY(finished.wait(5000));
        else
            QCOMPARE(code, int(FFmpegProcess::DidNotStart));
        // Holds on both paths, so a caller can ask this once the run is over, whatever start()
        // returned.
        QVERIFY(run.didNotStart());
        QVERIFY(!run.isRunning());
        // A failed start is kept apart from a crash, so the two can be reported differently.
        QVERIFY(!run.crashed());
    }

    void runAndWaitReturnsTheWholeOutput()
    {
        const QString text = FFmpegProcess::runAndWait(
            fake({QStringLiteral("--three-lines"), QStringLiteral("--exit-after"),
                  QStringLiteral("100")}));
        // Unlike output() after a relayed block, the text includes the first line.
        QCOMPARE(text, QStringLiteral("one\ntwo\nthree\n"));
        // A program that cannot start gives an empty string, the same answer as a run over its
        // time limit.
        QCOMPARE(FFmpegProcess::runAndWait({QStringLiteral("/nonexistent/ffmpeg"), {}}), QString());
    }

    void runAndWaitGivesUpAfterItsTimeLimit()
    {
        QElapsedTimer timer;
        timer.start();
        // Nothing tells this run to exit, so only the limit of 1000 ms can end the call. The bound
        // of 5000 ms below leaves room for ending the child.
        QCOMPARE(FFmpegProcess::runAndWait(fake({QStringLiteral("--ignore-q")}), 1000), QString());
        QVERIFY(timer.elapsed() < 5000);
    }

    void theChildDiesWithTheRecorder()
    {
        // A small program that holds one run stands in for the recorder.
        QProcess host;
        host.start(QStringLiteral(RUNNER_HOST), {QStringLiteral(FAKE_FFMPEG)});
        QVERIFY(host.waitForReadyRead(10000));
        QCOMPARE(host.readLine().trimmed(), QByteArray("running"));
        // The child has to be looked up while the host lives, because the link from parent to
        // child is gone once the host is dead.
        const QList<qint64> children = childProcesses(host.processId());
        QCOMPARE(children.size(), 1);
        QVERIFY(processAlive(children.first()));

        ::kill(pid_t(host.processId()), SIGKILL);
        // SIGKILL cannot be caught, so the host gets no chance to end its child through
        // destructors or handlers.
        QVERIFY(host.waitForFinished(5000));
        // The orphan is not this test's own child and cannot be waited for, so its process id is
        // polled until it disappears.
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(children.first()), 5000);
    }
};

MIRELCAP_TEST_MAIN(TestFFmpegProcess)
#include "tst_ffmpegprocess.moc"
