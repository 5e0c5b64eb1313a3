#include "platform/soundserver.h"
#include "recordingbar.h"
#include "support/testenvironment.h"

using namespace RecordingBar;

// The system-sound device taken away while it is being recorded (the module
// unloaded): the recording goes on without it, and what was recorded plays.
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
        QString error;
        QVERIFY2(begin(*bar, &error), qPrintable(error));
        QTest::qWait(2000);
        QVERIFY(SoundServer::unloadSystemSoundSource());
        QTest::qWait(2000);

        // The recording goes on without it, in a segment of its own.
        QVERIFY(errors.isEmpty());
        QCOMPARE(bar->shown(), ScreenFloating::Shown::Recording);
        QStringList segments;
        QVERIFY(RecordingBar::stop(*bar, &segments));
        QVERIFY(errors.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(capturingFfmpeg(), qint64(0), kSlow_ms);
        QCOMPARE(segments.size(), 2);
        for (const QString &segment : segments)
            QCOMPARE(decodeErrors(segment), QString());
    }
};

MIRELCAP_TEST_MAIN(TestSoundDeviceLost)
#include "tst_sounddevicelost.moc"
