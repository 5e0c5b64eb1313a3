/*
 * Kills the capturing ffmpeg with SIGKILL about four seconds into a segment and checks what is
 * left. The bar must report one error and no finished recording, and every segment on disk must
 * decode, the killed one missing no more than about a second. Earlier segments come from begin and
 * pause rounds on the same bar, and a second bar in the same folder then shows that recording
 * still works.
 */
#include "../engine/mediaprobe.h"
#include "recordingbar.h"
#include "support/testenvironment.h"

#include <csignal>
#include <sys/types.h>

using namespace RecordingBar;

// ffmpeg killed outright in the middle of a recording, as a power cut or
// an out-of-memory kill would: what it wrote must stay on disk and play.
class TestKilledFfmpeg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class.
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("needs the test sound server");
    }

    void theKilledSegmentPlaysAndEarlierOnesStay_data()
    {
        QTest::addColumn<int>("segment");
        QTest::newRow("first segment") << 0;
        QTest::newRow("third segment") << 2;
    }

    void theKilledSegmentPlaysAndEarlierOnesStay()
    {
        QFETCH(int, segment);
        QTemporaryDir output;
        // The microphone only: the test server has it, no device to load.
        auto bar = make(output.path(), 1);
        QString error;
        // Row 2 records and pauses twice, leaving segments 0 and 1 complete, so the kill hits
        // segment 2.
        for (int i = 0; i < segment; ++i) {
            QVERIFY2(begin(*bar, &error), qPrintable(error));
            QTest::qWait(1000);
            QVERIFY(pause(*bar));
        }
        // The spies start after the earlier rounds, so they count only what the kill brings about.
        QSignalSpy errors(bar.get(), &ScreenFloating::sig_recordError);
        QSignalSpy done(bar.get(), &ScreenFloating::sig_recordDone);
        QVERIFY2(begin(*bar, &error), qPrintable(error));
        QElapsedTimer recording;
        recording.start();
        QTest::qWait(4000);
        const qint64 ffmpeg = capturingFfmpeg();
        // Must come before the kill: process id 0 would send the signal to the test's own process
        // group.
        QVERIFY(ffmpeg > 0);
        const double recorded_s = recording.elapsed() / 1000.0;
        // SIGKILL cannot be caught, so ffmpeg gets no chance to finish the file and only what it
        // had written counts.
        QCOMPARE(::kill(pid_t(ffmpeg), SIGKILL), 0);

        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, kSlow_ms);
        const QString text = errors.first().first().toString();
        QVERIFY2(text.contains(QStringLiteral("意外结束")) &&
                     text.contains(QStringLiteral("TVX_TEMP")),
                 qPrintable(text));
        QVERIFY(done.isEmpty());
        QCOMPARE(bar->shown(), ScreenFloating::Shown::Busy);

        const QStringList kept =
            QDir(output.filePath(QStringLiteral("TVX_TEMP"))).entryList({QStringLiteral("*.mp4")});
        // For row 2 that is three files: two paused segments and the killed one.
        QCOMPARE(kept.size(), segment + 1);
        for (const QString &name : kept) {
            const QString file = output.filePath(QStringLiteral("TVX_TEMP/") + name);
            const QString complaints = decodeErrors(file);
            QVERIFY2(complaints.isEmpty(), qPrintable(name + QStringLiteral(": ") + complaints));
            const MediaInfo info = probeMedia(file);
            QVERIFY2(info.error.isEmpty(), qPrintable(info.error));
            if (name.endsWith(QStringLiteral("@%1.mp4").arg(segment))) {
                qInfo("killed after %.2f s of reported recording, %.2f s kept", recorded_s,
                      info.videoSpan_s);
                // Segments are written in one-second fragments, so the unfinished one may be lost:
                // of 4.0 s recorded at least 3.0 s must remain.
                QVERIFY2(
                    info.videoSpan_s >= recorded_s - 1.0,
                    qPrintable(
                        QStringLiteral("%1 s kept of %2 s").arg(info.videoSpan_s).arg(recorded_s)));
            }
        }

        // The program goes on: a new bar records as before.
        bar.reset();
        auto next = make(output.path(), 1);
        QVERIFY2(begin(*next, &error), qPrintable(error));
        QStringList segments;
        QVERIFY(RecordingBar::stop(*next, &segments));
        // The segments left by the killed recording lie in the same folder and must not be taken
        // into the new one.
        QCOMPARE(segments.size(), 1);
        QVERIFY(decodeErrors(segments.first()).isEmpty());
    }
};

MIRELCAP_TEST_MAIN(TestKilledFfmpeg)
#include "tst_killedffmpeg.moc"
