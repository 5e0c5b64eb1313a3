#include "../engine/mediaprobe.h"
#include "engine/settings.h"
#include "recordingbar.h"
#include "support/testenvironment.h"
#include "windows/mainwindow.h"
#include "windows/messagedismisser.h"
#include "windows/videomessage.h"

#include <QSaveFile>

using namespace RecordingBar;

// The wall clock stepped forward while a recording goes on, as a time sync
// does on a machine whose clock drifted: the saved file is as long as the
// recording took, picture and sound alike. The test runs under libfaketime,
// whose offset, read from a file, moves the wall clock of this process and
// of the ffmpeg runs it starts, and leaves the monotonic clock alone.
class TestClockStep : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    static constexpr int kPart_ms = 3000;
    static constexpr int kStep_s = 7;

    static bool setOffset(int seconds)
    {
        // Replaced whole: libfaketime may read the file at any moment, and
        // the one of Debian 13 ends the process when it finds it empty.
        QSaveFile offset(qEnvironmentVariable("FAKETIME_TIMESTAMP_FILE"));
        if (!offset.open(QIODevice::WriteOnly))
            return false;
        offset.write(QStringLiteral("%1%2\n").arg(seconds < 0 ? "" : "+").arg(seconds).toUtf8());
        if (!offset.commit())
            return false;
        // It is read again once a second at most.
        QTest::qWait(1500);
        return true;
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("needs the test sound server");
        if (!qEnvironmentVariable("LD_PRELOAD").contains(QStringLiteral("faketime")))
            QSKIP("needs libfaketime preloaded");
        QVERIFY(setOffset(0));
        QVERIFY(settleReturningUser(work.filePath(QStringLiteral("unused"))));
    }

    void cleanupTestCase() { setOffset(0); }

    void savedFileLastsAsLongAsTheRecording()
    {
        const QString output = work.filePath(QStringLiteral("videos"));
        Settings::setValue(SettingsKey::kVideo, SettingsKey::kOutputPath, output);
        Settings::setValue(SettingsKey::kVideo, SettingsKey::kAudioType, 2);
        MessageDismisser answerer;
        MainWindow window;
        QMetaObject::invokeMethod(&window, "on_screenSelected",
                                  Q_ARG(QRect, QRect(100, 100, 160, 120)));
        QTRY_VERIFY(shown<ScreenFloating>());
        QString error;
        QVERIFY2(begin(*shown<ScreenFloating>(), &error), qPrintable(error));
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(kPart_ms);
        QVERIFY(setOffset(kStep_s));
        QTest::qWait(kPart_ms);
        QMetaObject::invokeMethod(&window, "on_hotkey_stop");
        const double recorded_s = clock.elapsed() / 1000.0;
        QTRY_VERIFY_WITH_TIMEOUT(shown<VideoMessage>(), kSlow_ms);
        QVERIFY2(answerer.texts.isEmpty(), qPrintable(answerer.texts.join(QLatin1Char('\n'))));

        const QStringList saved = QDir(output).entryList({QStringLiteral("*.mp4")}, QDir::Files);
        QCOMPARE(saved.size(), 1);
        const QString file = QDir(output).filePath(saved.first());
        QCOMPARE(decodeErrors(file), QString());
        const MediaInfo media = probeMedia(file);
        const QString spans = QStringLiteral("recorded %1 s; saved picture %2 s, sound %3 s")
                                  .arg(recorded_s)
                                  .arg(media.videoSpan_s)
                                  .arg(media.soundSpan_s);
        qInfo().noquote() << spans;
        QVERIFY2(qAbs(media.videoSpan_s - recorded_s) < 1.0, qPrintable(spans));
        QVERIFY2(qAbs(media.soundSpan_s - recorded_s) < 1.0, qPrintable(spans));
    }
};

MIRELCAP_TEST_MAIN(TestClockStep)
#include "tst_clockstep.moc"
