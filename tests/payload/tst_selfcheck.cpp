// The recorder's --check on copies of the payload, some with a part broken:
// it exits 0 only when everything its commands use is there, else 1 with
// what is missing in one line.
#include "support/testenvironment.h"

#include <QProcess>

class TestSelfCheck : public QObject
{
    Q_OBJECT

private slots:
    void check_data()
    {
        QTest::addColumn<QString>("ffmpegWrapper");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("named");
        QTest::newRow("as carried") << QString() << 0 << QString();
        // The carried ffmpeg behind a script that hides part of its listings.
        QTest::newRow("no text watermark filter")
            << "\"$0.real\" \"$@\" 2>&1 | grep -v ' drawtext '" << 1 << "ffmpeg filter drawtext";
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
        QCOMPARE(output.trimmed().count(QLatin1Char('\n')), 0);
        if (!named.isEmpty())
            QVERIFY2(output.contains(named), qPrintable(output));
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
