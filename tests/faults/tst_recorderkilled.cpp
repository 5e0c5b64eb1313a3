#include "../engine/mediaprobe.h"
#include "e2e/recordersession.h"
#include "platform/soundserver.h"
#include "recordingbar.h"
#include "support/processes.h"
#include "support/testenvironment.h"

#include <csignal>
#include <sys/types.h>

// The built recorder killed outright while it records: its ffmpeg ends with
// it and leaves a playable segment, and the next start offers to save it.
class TestRecorderKilled : public QObject
{
    Q_OBJECT

    using Window = RecorderSession::Window;
    static constexpr int kWindowTimeout_ms = 30000;

    static qint64 segmentBytes(const QDir &folder)
    {
        qint64 total = 0;
        for (const QFileInfo &file : folder.entryInfoList({QStringLiteral("*.mp4")}, QDir::Files))
            total += file.size();
        return total;
    }

private slots:
    void initTestCase()
    {
        for (const char *tool : {"xdotool", "ffprobe", "pactl"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP("needs xdotool, ffprobe and pactl");
        }
        QVERIFY(SoundServer::loadSystemSoundSource(true));
    }

    void theNextStartOffersWhatTheKilledRecorderLeft()
    {
        QTemporaryDir output;
        RecorderSession::writeConfig(1, 0, output.path());
        RecorderSession recorder;
        QVERIFY(recorder.start());
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isShown(Window::Main), kWindowTimeout_ms);
        RecorderSession::key(QStringLiteral("F6"));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isShown(Window::Overlay), kWindowTimeout_ms);
        const QRect area(200, 200, 320, 240);
        RecorderSession::drag(area.topLeft(), area.bottomRight() + QPoint(1, 1));
        RecorderSession::click(area.center(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isShown(Window::Bar), kWindowTimeout_ms);
        RecorderSession::key(QStringLiteral("F6"));
        qint64 ffmpeg = 0;
        QTRY_VERIFY_WITH_TIMEOUT((ffmpeg = capturingFfmpegOf(recorder.pid())) > 0,
                                 kWindowTimeout_ms);
        // Wait for the first fragment past the file's header: a still area
        // makes small ones.
        const QDir segments(output.filePath(QStringLiteral("TVX_TEMP")));
        QTRY_VERIFY_WITH_TIMEOUT(segmentBytes(segments) > 2 * 1024, kWindowTimeout_ms);
        QTest::qWait(3000);

        QCOMPARE(::kill(pid_t(recorder.pid()), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.isRunning(), kWindowTimeout_ms);
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(ffmpeg), kWindowTimeout_ms);
        recorder.stop();

        const QStringList left = segments.entryList({QStringLiteral("*.mp4")});
        QCOMPARE(left.size(), 1);
        const QString segment = segments.filePath(left.first());
        QCOMPARE(RecordingBar::decodeErrors(segment), QString());
        QVERIFY2(probeMedia(segment).videoSpan_s >= 2.0,
                 qPrintable(QString::number(probeMedia(segment).videoSpan_s)));
        QVERIFY(QDir(output.path()).entryList({QStringLiteral("*.mp4")}, QDir::Files).isEmpty());

        // The next start asks; saving gives one ordinary file.
        RecorderSession next;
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
        QVERIFY2(boxes.contains(QStringLiteral("moov")) && !boxes.contains(QStringLiteral("moof")),
                 qPrintable(boxes.join(QLatin1Char(' '))));
        QVERIFY(probeMedia(file).videoSpan_s >= 2.0);
    }
};

MIRELCAP_TEST_MAIN(TestRecorderKilled)
#include "tst_recorderkilled.moc"
