#include "platform/soundserver.h"
#include "recordingbar.h"
#include "support/testenvironment.h"

using namespace RecordingBar;

// The system-sound device taken away while it is being recorded (the sound
// server restarted, the module unloaded): the recording ends cleanly either
// way, and what was recorded plays.
class TestSoundDeviceLost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("needs the test sound server");
    }

    void cleanup() { SoundServer::loadSystemSoundSource(true); }

    void removedWhileRecording_data()
    {
        QTest::addColumn<int>("audioType");
        QTest::newRow("system sound") << 0;
        QTest::newRow("system sound and microphone") << 2;
    }

    void removedWhileRecording()
    {
        QFETCH(int, audioType);
        QVERIFY(SoundServer::loadSystemSoundSource(true));
        QTemporaryDir output;
        auto bar = make(output.path(), audioType);
        QSignalSpy errors(bar.get(), &ScreenFloating::sig_recordError);
        QSignalSpy done(bar.get(), &ScreenFloating::sig_recordDone);
        QString error;
        QVERIFY2(begin(*bar, &error), qPrintable(error));
        QTest::qWait(2000);
        QVERIFY(SoundServer::unloadSystemSoundSource());
        QTest::qWait(2000);

        // ffmpeg either ends with its complaint or records on; stopping then
        // still gives the segment.
        if (errors.isEmpty() && bar->state() == ScreenFloating::Recording) {
            QStringList segments;
            QVERIFY(RecordingBar::stop(*bar, &segments));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, kSlow_ms);
            QVERIFY(!errors.first().first().toString().trimmed().isEmpty());
            QVERIFY(done.isEmpty());
        }
        qInfo("%s",
              errors.isEmpty() ? "recorded on" : qPrintable(errors.first().first().toString()));
        QTRY_COMPARE_WITH_TIMEOUT(capturingFfmpeg(), qint64(0), kSlow_ms);
        const QStringList kept =
            QDir(output.filePath(QStringLiteral("TVX_TEMP"))).entryList({QStringLiteral("*.mp4")});
        QCOMPARE(kept.size(), 1);
        QCOMPARE(decodeErrors(output.filePath(QStringLiteral("TVX_TEMP/") + kept.first())),
                 QString());
    }
};

MIRELCAP_TEST_MAIN(TestSoundDeviceLost)
#include "tst_sounddevicelost.moc"
