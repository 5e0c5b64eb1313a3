/*
 * Starts the built recorder several times on one display and checks which processes survive and
 * which window is in front. startRecorder() launches a process, xdotool reports the windows from
 * outside, and stop() ends the process. The tests share one display and one settings file, so each
 * must stop its recorders before the next begins, or the next one's first start would count as a
 * second.
 */
#include "platform/soundserver.h"
#include "support/processes.h"
#include "support/testenvironment.h"

#include <QSettings>
#include <QStandardPaths>
#include <memory>

// The real recorder started as separate processes on the test display.
class TestSingleInstance : public QObject
{
    Q_OBJECT

    const QString kTitle = QStringLiteral("Tavrix录屏软件");

    // The caller owns the process. If a check fails and the test returns early, destroying the
    // QProcess kills the recorder, so it does not disturb the following tests. A failed start is
    // not reported here but shows up in the caller's checks.
    std::unique_ptr<QProcess> startRecorder(const QStringList &arguments = {})
    {
        auto recorder = std::make_unique<QProcess>();
        recorder->setProcessChannelMode(QProcess::ForwardedChannels);
        recorder->start(QStringLiteral(MIRELCAP_BINARY), arguments);
        recorder->waitForStarted(10000);
        return recorder;
    }

    static QString xdotool(const QStringList &arguments)
    {
        return toolOutput(QStringLiteral("xdotool"), arguments);
    }

    // The window ids, one per line, or an empty string when no window is visible. The anchors
    // demand the whole title, so windows that merely contain it do not count.
    QString recorderWindows() const
    {
        return xdotoolSearch({QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                              QStringLiteral("^Tavrix录屏软件$")});
    }

    // Asks politely first and kills after five seconds. The last wait makes sure the process is
    // gone before the next test starts a recorder.
    static void stop(QProcess &process)
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(5000);
    }

    QString configFile() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
               QStringLiteral("/Mirelcap/config.ini");
    }

private slots:
    void initTestCase()
    {
        // Skipping in initTestCase() skips all tests of the class.
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("needs xdotool");
        // A returning user with the system-sound device: the main window
        // comes up without the first-start question.
        QVERIFY(SoundServer::loadSystemSoundSource(true));
        // QSettings writes its file at the latest when it is destroyed at the end of this
        // function, so the value is on disk before the first recorder starts.
        QSettings config(configFile(), QSettings::IniFormat);
        config.setValue(QStringLiteral("start/first"), false);
    }

    void aSecondStartBringsTheFirstForward()
    {
        auto first = startRecorder();
        // The first recorder must have its window up before the second starts, as otherwise there
        // would be nothing to bring forward.
        QTRY_VERIFY_WITH_TIMEOUT(!recorderWindows().isEmpty(), 10000);

        // Takes the focus away from the recorder. Without this step its window could still be
        // active from its own start, and the check after the second start would prove nothing.
        QWidget other;
        other.setWindowTitle(QStringLiteral("another window"));
        other.resize(300, 200);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        other.activateWindow();
        QTRY_COMPARE(xdotool({QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")}),
                     QStringLiteral("another window"));

        auto second = startRecorder();
        QVERIFY(second->waitForFinished(10000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(
            xdotool({QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")}), kTitle,
            5000);
        // A second window would add a line, so the later start must not have opened one of its
        // own.
        QCOMPARE(recorderWindows().split(QLatin1Char('\n')).size(), 1);
        QCOMPARE(first->state(), QProcess::Running);
        stop(*first);
    }

    // Starts without waiting for a window in between, so the processes compete for being the
    // first. Which one wins does not matter: one keeps running and the others must end with code
    // 0.
    void threeStartedAtOnceLeaveOne()
    {
        std::vector<std::unique_ptr<QProcess>> recorders;
        for (int i = 0; i < 3; ++i)
            recorders.push_back(startRecorder());
        // A fixed wait, since there is no single event to wait for: the losers need time to notice
        // the winner and exit.
        QTest::qWait(3000);
        int running = 0;
        for (auto &recorder : recorders) {
            if (recorder->state() == QProcess::Running)
                ++running;
            else
                QCOMPARE(recorder->exitCode(), 0);
        }
        QCOMPARE(running, 1);
        for (auto &recorder : recorders)
            stop(*recorder);
    }

    void runasWorksWhileAnotherInstanceRuns()
    {
        auto first = startRecorder();
        QTRY_VERIFY_WITH_TIMEOUT(!recorderWindows().isEmpty(), 10000);

        auto elevated = startRecorder({QStringLiteral("runas")});
        QVERIFY(elevated->waitForFinished(10000));
        QCOMPARE(elevated->exitCode(), 0);
        // A new object reads the file as it is now. The value from initTestCase() must have
        // survived the "runas" start; an INI file stores it as text, hence the comparison with a
        // string.
        QSettings config(configFile(), QSettings::IniFormat);
        QCOMPARE(config.value(QStringLiteral("start/first")).toString(), QStringLiteral("false"));
        QCOMPARE(first->state(), QProcess::Running);
        stop(*first);
    }

    void runasInCapitalsTakesTheNormalPath()
    {
        // Removes the settings made in initTestCase(), so this recorder starts without them. Tests
        // run in the order of declaration, and no later one needs the file.
        QFile::remove(configFile());
        auto recorder = startRecorder({QStringLiteral("RUNAS")});
        // The normal path opens the main window and keeps running; the
        // registering start would end without a window.
        QTRY_VERIFY_WITH_TIMEOUT(
            !xdotoolSearch({QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                            QStringLiteral("^Tavrix录屏软件$")})
                 .isEmpty(),
            10000);
        // Checked after the window has appeared, to show that the process stays alive with it.
        QCOMPARE(recorder->state(), QProcess::Running);
        stop(*recorder);
    }
};

MIRELCAP_TEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
