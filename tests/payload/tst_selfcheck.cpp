// The recorder's --check on copies of the payload, some with a part broken:
// it exits 0 only when everything its commands use is there, else 1 with
// what is missing in one line.
#include "support/testenvironment.h"

#include <QElapsedTimer>
#include <QProcess>

// check() starts the recorder from a private copy of the payload that a row may damage, while
// pluginsCome() runs the staged payload itself and reads what Qt logs about its plugins.
class TestSelfCheck : public QObject
{
    Q_OBJECT

private slots:
    void check_data()
    {
        QTest::addColumn<QString>("ffmpegWrapper");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("named");
        // Empty strings switch steps off in check(): no wrapper leaves ffmpeg as copied, and no
        // name skips the search in the output.
        QTest::newRow("as carried") << QString() << 0 << QString();
        // The carried ffmpeg behind a script that hides part of its listings.
        QTest::newRow("no text watermark filter")
            << "\"$0.real\" \"$@\" 2>&1 | grep -v ' drawtext '" << 1 << "ffmpeg filter drawtext";
        // The shell sets $0 to the script's own path, so "$0.real" is the renamed ffmpeg beside
        // it. The pipeline ends with grep's status, which is 0 while some line gets through, so
        // the wrapped ffmpeg still seems to run well.
        QTest::newRow("no H.264 encoder")
            << "\"$0.real\" \"$@\" 2>&1 | grep -v ' libx264 '" << 1 << "ffmpeg encoder libx264";
        QTest::newRow("no sound input")
            << "\"$0.real\" \"$@\" 2>&1 | grep -v ' pulse '" << 1 << "ffmpeg device pulse";
        QTest::newRow("ffmpeg does not start") << "exit 127" << 1 << "the ffmpeg program";
    }

    void check()
    {
        QFETCH(QString, ffmpegWrapper);
        QFETCH(int, exitCode);
        QFETCH(QString, named);
        QTemporaryDir copy;
        // The "/." copies the folder's contents straight into the temporary folder, and -a keeps
        // modes and links. A fresh copy for each row keeps one row's damage from the next.
        QCOMPARE(QProcess::execute(
                     QStringLiteral("cp"),
                     {QStringLiteral("-a"), QStringLiteral(PAYLOAD_STAGE "/."), copy.path()}),
                 0);
        const QString ffmpeg = copy.filePath(QStringLiteral("ffmpeg"));
        if (!ffmpegWrapper.isEmpty()) {
            QVERIFY(QFile::rename(ffmpeg, ffmpeg + QStringLiteral(".real")));
            QFile script(ffmpeg);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\n" + ffmpegWrapper.toUtf8() + "\n");
            // Closing writes out the buffer and ends write access; Linux refuses to execute a file
            // that is still open for writing. The new file has no execute bit until the next line
            // adds it.
            script.close();
            QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner));
        }
        QProcess check;
        check.setProcessChannelMode(QProcess::MergedChannels);
        // No display: the check must not need one.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        check.setProcessEnvironment(environment);
        check.start(copy.filePath(QStringLiteral("Mirelcap")), {QStringLiteral("--check")});
        QVERIFY(check.waitForFinished(60000));
        const QString output = QString::fromUtf8(check.readAll());
        QVERIFY2(check.exitStatus() == QProcess::NormalExit && check.exitCode() == exitCode,
                 qPrintable(output));
        // Trimming drops the final line end, so a line break that is left would mean a second
        // line.
        QCOMPARE(output.trimmed().count(QLatin1Char('\n')), 0);
        if (!named.isEmpty())
            QVERIFY2(output.contains(named), qPrintable(output));
    }

    // Started from its folder, the recorder takes its own platform plugin
    // and the desktop's input method (which it does not carry).
    void pluginsCome()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs the X server of the test session");
        const QString ibus =
            QStringLiteral("/usr/lib/x86_64-linux-gnu/qt5/plugins/platforminputcontexts/"
                           "libibusplatforminputcontextplugin.so");
        QProcess recorder;
        recorder.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With this set, Qt logs each plugin library it loads; the loop below searches for those
        // lines.
        environment.insert(QStringLiteral("QT_DEBUG_PLUGINS"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_IM_MODULE"), QStringLiteral("ibus"));
        recorder.setProcessEnvironment(environment);
        recorder.start(QStringLiteral(PAYLOAD_STAGE "/Mirelcap"), QStringList());
        QVERIFY(recorder.waitForStarted());
        QByteArray output;
        const QByteArray ownPlatform =
            "loaded library \"" PAYLOAD_STAGE "/plugins/platforms/libqxcb.so\"";
        const QByteArray desktopInput = "loaded library \"" + QFile::encodeName(ibus) + '"';
        QElapsedTimer clock;
        clock.start();
        // Ends once both lines were seen, the recorder stopped or 30 seconds passed. Where the
        // ibus plugin is not installed its line never comes, so one of the other two ends the
        // loop.
        while (!(output.contains(ownPlatform) && output.contains(desktopInput)) &&
               recorder.state() == QProcess::Running && clock.elapsed() < 30000) {
            // The wait returns after a second at the latest, so the conditions above are checked
            // again. Output is gathered because a line may arrive in pieces.
            recorder.waitForReadyRead(1000);
            output += recorder.readAll();
        }
        // Asks first and kills after 5 seconds; the last wait collects the process and returns at
        // once if it has already ended.
        recorder.terminate();
        if (!recorder.waitForFinished(5000))
            recorder.kill();
        recorder.waitForFinished();
        QVERIFY2(output.contains(ownPlatform), output.right(3000).constData());
        if (QFile::exists(ibus))
            QVERIFY2(output.contains(desktopInput), output.right(3000).constData());
    }
};

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    QCoreApplication app(argc, argv);
    TestSelfCheck test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_selfcheck.moc"
