/*
 * Tests the recorder from outside, as a running program, in two ways: through command-line options
 * and through raw bytes on its local socket. The command tests judge by exit code, error text and
 * which windows are shown; the socket tests compare the bytes that come back. Rows in the _data
 * slots feed the slot of the same name, which sets up its own session for each row. Tests that
 * expect a recorder write the configuration before starting it and wait for a window before going
 * on.
 */
#include "e2e/recordersession.h"
#include "platform/soundserver.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <unistd.h>

// "Mirelcap --start", "--stop" and "--pause" drive the running recorder as
// its hotkeys do, through the channel a second start uses; the channel takes
// nothing else.
class TestCommandLine : public QObject
{
    Q_OBJECT

    using Window = RecorderSession::Window;
    // An upper limit only: the waits poll and go on as soon as the condition holds.
    static constexpr int kWindowTimeout_ms = 60000;

    // Returns a bool, so it uses qWaitFor: the QTRY macros return without a value and fit only
    // void functions. Callers wrap it in QVERIFY to end the test when no main window appears.
    static bool startRecorder(RecorderSession &recorder, const QString &outputFolder)
    {
        RecorderSession::writeConfig(1, 0, outputFolder);
        return recorder.start() &&
               QTest::qWaitFor([&] { return recorder.isShown(Window::Main); }, kWindowTimeout_ms);
    }

    // Sends the bytes as a later start would and returns the answer, read
    // until the recorder closes the connection.
    static QByteArray send(const QByteArray &bytes)
    {
        QLocalSocket socket;
        socket.connectToServer(QStringLiteral("%1/Mirelcap2-%2.sock")
                                   .arg(qEnvironmentVariable("XDG_RUNTIME_DIR"))
                                   .arg(getuid()));
        // A text rather than empty bytes, because an empty answer is what a refused word is
        // expected to give; a missing channel must not pass for that.
        if (!socket.waitForConnected(5000))
            return "not connected";
        socket.write(bytes);
        socket.waitForBytesWritten(5000);
        QByteArray answer;
        // Ends when the connection closes or when nothing arrives for 10 seconds.
        while (socket.state() == QLocalSocket::ConnectedState && socket.waitForReadyRead(10000))
            answer += socket.readAll();
        // Picks up bytes still buffered when the loop ended, such as an answer that came together
        // with the close.
        return answer + socket.readAll();
    }

private slots:
    void initTestCase()
    {
        // A skip here skips every test of the class, not just this slot.
        if (QStandardPaths::findExecutable("xdotool").isEmpty())
            QSKIP("needs xdotool");
        QVERIFY(SoundServer::loadSystemSoundSource(true));
    }

    void commandsDriveTheRunningRecorder()
    {
        // Declared before the recorder, so the folder is removed only after the session is
        // destroyed.
        QTemporaryDir output;
        RecorderSession recorder;
        QVERIFY(startRecorder(recorder, output.path()));

        QCOMPARE(recorder.command({"--start"}), 0);
        QVERIFY(recorder.selectArea(QRect(200, 200, 320, 240)));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isShown(Window::Bar), kWindowTimeout_ms);

        // The same word does the next step: the first --start led to choosing an area, this one
        // begins capturing.
        QCOMPARE(recorder.command({"--start"}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isCapturing(), kWindowTimeout_ms);
        QCOMPARE(recorder.command({"--pause"}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.isCapturing(), kWindowTimeout_ms);
        // A second --pause resumes, so the option is a toggle.
        QCOMPARE(recorder.command({"--pause"}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isCapturing(), kWindowTimeout_ms);
        QTest::qWait(1500);
        QCOMPARE(recorder.command({"--stop"}), 0);

        QTRY_VERIFY_WITH_TIMEOUT(recorder.isShown(Window::Notice), kWindowTimeout_ms);
        // One file, although the recording was paused and resumed in between.
        QCOMPARE(QDir(output.path()).entryList({"*.mp4"}, QDir::Files).size(), 1);
        QVERIFY(recorder.isRunning());
    }

    void badOrUnanswerableCommands_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // 0 for help, 1 when no recorder is there to take the command, 2 for a command line that
        // is refused.
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("told");
        QTest::addColumn<bool>("display");
        QTest::newRow("stop, nothing runs") << QStringList{"--stop"} << 1 << "--stop" << true;
        QTest::newRow("pause, nothing runs") << QStringList{"--pause"} << 1 << "--pause" << true;
        QTest::newRow("unknown option") << QStringList{"--stp"} << 2 << "stp" << true;
        QTest::newRow("two actions") << QStringList{"--start", "--stop"} << 2 << "--stop" << true;
        // In a terminal without a display, as over ssh.
        QTest::newRow("help, no display") << QStringList{"--help"} << 0 << QString() << false;
        QTest::newRow("stop, no display") << QStringList{"--stop"} << 1 << "--stop" << false;
        QTest::newRow("unknown option, no display") << QStringList{"--stp"} << 2 << "stp" << false;
    }

    void badOrUnanswerableCommands()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, told);
        QFETCH(bool, display);
        // Nothing else runs: the command itself would be the recorder, so
        // its end shows that no recorder was started.
        RecorderSession session;
        if (!display)
            session.setEnvironment(QStringLiteral("DISPLAY"), QString());
        QString errors;
        QCOMPARE(session.command(arguments, &errors), exitCode);
        QVERIFY2(errors.contains(told), qPrintable(errors));
    }

    void startWithoutARecorderStartsOne()
    {
        QTemporaryDir output;
        // Not startRecorder(): that waits for the main window, while here the overlay has to come
        // first.
        RecorderSession::writeConfig(1, 0, output.path());
        RecorderSession recorder;
        QVERIFY(recorder.start({"--start"}));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isShown(Window::Overlay), kWindowTimeout_ms);
        RecorderSession::key("Escape");
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isShown(Window::Main), kWindowTimeout_ms);
    }

    void theChannelTakesOnlyItsWords_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("unknown word") << QByteArray("quit\n");
        QTest::newRow("capitals") << QByteArray("START\n");
        QTest::newRow("more on the line") << QByteArray("start now\n");
        QTest::newRow("no line end") << QByteArray("start");
        QTest::newRow("empty line") << QByteArray("\n");
        QTest::newRow("a long line") << QByteArray(100000, 's');
        // The length is given because the constructor would otherwise stop at the nul and send
        // just "st".
        QTest::newRow("nul inside") << QByteArray("st\0rt\n", 6);
    }

    void theChannelTakesOnlyItsWords()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir output;
        RecorderSession recorder;
        QVERIFY(startRecorder(recorder, output.path()));

        // Not taken: no answer, and nothing is done.
        QCOMPARE(send(bytes), QByteArray());
        // Checked at once, since send() has already waited for the connection to end.
        QVERIFY(!recorder.isShown(Window::Overlay));
        // The channel still serves its words.
        QCOMPARE(send("start\n"), QByteArray("ok\n"));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isShown(Window::Overlay), kWindowTimeout_ms);
        RecorderSession::key("Escape");
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.isShown(Window::Overlay), kWindowTimeout_ms);
        QVERIFY(recorder.isRunning());
    }
};

MIRELCAP_TEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
