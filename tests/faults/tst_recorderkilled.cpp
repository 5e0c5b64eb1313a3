/*
 * Runs the built recorder as a separate process, lets it record for a few seconds and ends it with
 * a signal. The polite signals must leave one finished video in the output folder by the time the
 * process is gone. SIGKILL must leave one playable segment in TVX_TEMP and no video, after which a
 * second recorder on the same configuration is led through its question to the saved file. The
 * configuration is written before each first start, and every later step waits for the process or
 * window it depends on.
 */
#include "../engine/mediaprobe.h"
#include "e2e/recordersession.h"
#include "engine/segmentfolder.h"
#include "platform/soundserver.h"
#include "recordingbar.h"
#include "support/processes.h"
#include "support/testenvironment.h"

#include <csignal>
#include <sys/types.h>

// The built recorder ended while it records. Asked to end, it saves the
// recording and exits; killed outright, its ffmpeg ends with it and leaves a
// playable segment, and the next start offers to save it.
class TestRecorderKilled : public QObject
{
    Q_OBJECT

    using Window = RecorderSession::Window;
    // The longest a wait may take, not a delay: QTRY goes on as soon as its condition holds.
    static constexpr int kWindowTimeout_ms = 30000;

private slots:
    void initTestCase()
    {
        for (const char *tool : {"xdotool", "ffprobe", "pactl"}) {
            // One missing tool is enough to skip the whole class.
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP("needs xdotool, ffprobe and pactl");
        }
        QVERIFY(SoundServer::loadSystemSoundSource(true));
    }

    void askedToEndItSavesTheRecording_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<bool>("paused");
        QTest::newRow("SIGTERM while recording") << int(SIGTERM) << false;
        // No ffmpeg is running when this signal arrives, so saving has to work from the segment
        // already closed by the pause.
        QTest::newRow("SIGTERM while paused") << int(SIGTERM) << true;
        QTest::newRow("SIGHUP while recording") << int(SIGHUP) << false;
    }

    // Asked to end, as an installer or the session ending asks, the recorder
    // stops and saves as the stop key would, and then exits by itself.
    void askedToEndItSavesTheRecording()
    {
        QFETCH(int, signalNumber);
        QFETCH(bool, paused);
        QTemporaryDir output;
        RecorderSession recorder;
        RecorderSession::writeConfig(1, 0, output.path());
        QVERIFY(recorder.start());
        // The process id of the capturing ffmpeg, kept to check later that it has ended.
        const qint64 ffmpeg = recorder.recordAFewSeconds(output.path());
        QVERIFY(ffmpeg > 0);
        if (paused) {
            // The pause has taken effect once ffmpeg is gone; a signal sent sooner would test the
            // recording state again.
            RecorderSession::key(QStringLiteral("F8"));
            QTRY_VERIFY_WITH_TIMEOUT(!processAlive(ffmpeg), kWindowTimeout_ms);
        }

        // A result of 0 says only that the signal was sent, so the exit is waited for separately.
        QCOMPARE(::kill(pid_t(recorder.pid()), signalNumber), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.isRunning(), kWindowTimeout_ms);
        // Checked without waiting: ffmpeg must not outlive a recorder that ended in good order.
        QVERIFY(!processAlive(ffmpeg));

        const QStringList saved =
            QDir(output.path()).entryList({QStringLiteral("*.mp4")}, QDir::Files);
        QCOMPARE(saved.size(), 1);
        const QString file = output.filePath(saved.first());
        QCOMPARE(RecordingBar::decodeErrors(file), QString());
        QVERIFY2(probeMedia(file).videoSpan_s >= 2.0,
                 qPrintable(QString::number(probeMedia(file).videoSpan_s)));
        // As after the stop key: only the marker of the saved segments stays.
        QCOMPARE(QDir(output.filePath(QStringLiteral("TVX_TEMP"))).entryList(QDir::Files),
                 QStringList{SegmentFolder::markerName()});
        // Called only after the checks, so it cannot be what ended the recorder.
        recorder.stop();
    }

    void theNextStartOffersWhatTheKilledRecorderLeft()
    {
        QTemporaryDir output;
        RecorderSession recorder;
        RecorderSession::writeConfig(1, 0, output.path());
        QVERIFY(recorder.start());
        const qint64 ffmpeg = recorder.recordAFewSeconds(output.path());
        QVERIFY(ffmpeg > 0);
        const QDir segments(output.filePath(QStringLiteral("TVX_TEMP")));

        // SIGKILL cannot be caught, so the recorder gets no chance to stop ffmpeg or to save
        // anything.
        QCOMPARE(::kill(pid_t(recorder.pid()), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.isRunning(), kWindowTimeout_ms);
        // Waited for, unlike after SIGTERM, because ffmpeg may end a little later than the
        // recorder here.
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(ffmpeg), kWindowTimeout_ms);
        recorder.stop();

        // There was no pause, so the recording consists of a single segment.
        const QStringList left = segments.entryList({QStringLiteral("*.mp4")});
        QCOMPARE(left.size(), 1);
        const QString segment = segments.filePath(left.first());
        QCOMPARE(RecordingBar::decodeErrors(segment), QString());
        QVERIFY2(probeMedia(segment).videoSpan_s >= 2.0,
                 qPrintable(QString::number(probeMedia(segment).videoSpan_s)));
        // Looks only at the output folder itself, not at TVX_TEMP inside it: nothing may pass for
        // a saved video yet.
        QVERIFY(QDir(output.path()).entryList({QStringLiteral("*.mp4")}, QDir::Files).isEmpty());

        // The next start asks; saving gives one ordinary file.
        RecorderSession next;
        // No new configuration is written, so this recorder finds the same output folder as the
        // killed one.
        QVERIFY(next.start());
        QTRY_VERIFY_WITH_TIMEOUT(next.isShown(Window::Message), kWindowTimeout_ms);
        next.acceptMessage();
        QTRY_VERIFY_WITH_TIMEOUT(next.isShown(Window::Notice), kWindowTimeout_ms);
        const QStringList saved =
            QDir(output.path()).entryList({QStringLiteral("*.mp4")}, QDir::Files);
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.first(), QString(left.first()).remove(QStringLiteral("@0")));
        const QString file = output.filePath(saved.first());
        QCOMPARE(RecordingBar::decodeErrors(file), QString());
        const QStringList boxes = topLevelBoxes(file);
        // moof boxes belong to fragmented MP4. An ordinary file describes all its video in moov
        // and has none.
        QVERIFY2(boxes.contains(QStringLiteral("moov")) && !boxes.contains(QStringLiteral("moof")),
                 qPrintable(boxes.join(QLatin1Char(' '))));
        QVERIFY(probeMedia(file).videoSpan_s >= 2.0);
    }
};

MIRELCAP_TEST_MAIN(TestRecorderKilled)
#include "tst_recorderkilled.moc"
