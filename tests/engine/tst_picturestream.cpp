#include "engine/nosoundsources.h"
#include "engine/qwatermark.h"
#include "engine/recording.h"
#include "engine/segmenttiming.h"
#include "mediaprobe.h"
#include "support/eventloopprobe.h"
#include "support/generatedpicturesource.h"
#include "support/processes.h"
#include "support/recordingdriver.h"
#include "support/testenvironment.h"

#include <cmath>
#include <csignal>

namespace
{

constexpr double kFrameRate = 29.97;
const QString kRate = QStringLiteral("29.97");
const QRect kArea(0, 0, 320, 240);
constexpr int kDark = 40;
constexpr int kBright = 235;
constexpr qint64 kSecond_us = 1000000;

// A recording of generated frames without sound into a folder of its own.
struct GeneratedRecording {
    QTemporaryDir folder;
    Recording recording;

    explicit GeneratedRecording(GeneratedPictureSource::Script script, bool everyTick = false)
    {
        recording.options.sound = SoundChoice::None;
        recording.options.region = kArea;
        recording.options.outputFolder = folder.path();
        recording.setSoundSources(std::make_unique<NoSoundSources>());
        recording.picture().setSourceMaker([script, everyTick] {
            return std::make_unique<GeneratedPictureSource>(script, everyTick);
        });
    }
};

void waitFor(qint64 moment_us)
{
    QTest::qWait(int(std::max<qint64>(0, moment_us - PictureFrame::now_us()) / 1000));
}

int lumaAt(const QByteArray &lumas, qint64 frame)
{
    return frame >= 0 && frame < lumas.size() ? quint8(lumas.at(int(frame))) : -1;
}

} // namespace

// The frames a recording takes itself reach the file at the times they were
// taken, from the key's own moment, whatever the encoder does meanwhile.
class TestPictureStream : public QObject
{
    Q_OBJECT

    // Starts the recording, and once it runs stops its encoder (SIGSTOP);
    // the encoder's process id, 0 when the recording did not start.
    static qint64 beginAndHaltEncoder(Recording &recording)
    {
        QString error;
        if (!RecordingDriver::begin(recording, &error)) {
            qWarning().noquote() << error;
            return 0;
        }
        qint64 encoder = 0;
        if (!QTest::qWaitFor(
                [&] { return (encoder = capturingFfmpegOf(QCoreApplication::applicationPid())); },
                RecordingDriver::kSlow_ms))
            return 0;
        QTest::qWait(500);
        ::kill(pid_t(encoder), SIGSTOP);
        return encoder;
    }

private slots:
    void initTestCase()
    {
        // ffmpeg reads "font.otf" and "water.png" from the program's folder.
        QVERIFY(QDir::setCurrent(QCoreApplication::applicationDirPath()));
    }

    // A late picture lands in the slot nearest its time and costs no later
    // frame its place; a flash is where it was taken, watermark or not.
    void framesKeepTheirTimes_data()
    {
        QTest::addColumn<int>("markType");
        QTest::newRow("no mark") << 0;
        QTest::newRow("picture mark") << 1;
        QTest::newRow("text mark") << 2;
    }

    void framesKeepTheirTimes()
    {
        QFETCH(int, markType);
        std::atomic<qint64> flash_us{std::numeric_limits<qint64>::max()};
        std::atomic<qint64> late_us{std::numeric_limits<qint64>::max()};
        const qint64 interval_us = std::llround(1e6 / kFrameRate);
        GeneratedRecording generated([&](qint64 tick_us) {
            GeneratedPictureSource::Picture picture;
            picture.luma = tick_us >= flash_us && tick_us < flash_us + 3 * interval_us ? kBright
                           : tick_us >= late_us && tick_us < late_us + interval_us     ? kDark + 30
                                                                                       : kDark;
            if (picture.luma == kDark + 30)
                picture.late_us = interval_us * 85 / 100;
            return picture;
        });
        generated.recording.options.watermark.setMarkType(MarkKind(markType));
        generated.recording.options.watermark.setTextMark(QStringLiteral("mark"));
        Recording &recording = generated.recording;
        QString error;
        const qint64 key_us = PictureFrame::now_us();
        late_us = key_us + kSecond_us / 3;
        flash_us = key_us + 3 * kSecond_us / 2;
        QVERIFY2(RecordingDriver::begin(recording, &error), qPrintable(error));
        waitFor(flash_us + kSecond_us);
        QStringList segments;
        QVERIFY(RecordingDriver::stop(recording, &segments));
        QCOMPARE(segments.size(), 1);

        const SegmentTiming timing = SegmentTiming::load(segments.first());
        const qint64 start_us = std::llround(timing.pictureStart * 1e6);
        QVERIFY2(
            start_us >= key_us && start_us - key_us < 100000,
            qPrintable(
                QStringLiteral("the segment starts %1 us after the key").arg(start_us - key_us)));
        const QByteArray lumas = frameLumas(segments.first(), kRate);
        // The first tick at or after the flash's start, counted from the key.
        const qint64 flashSlot =
            qint64(std::ceil(double(flash_us - start_us) / interval_us - 1e-6));
        qInfo() << "around the flash:" << lumaAt(lumas, flashSlot - 1) << lumaAt(lumas, flashSlot)
                << lumaAt(lumas, flashSlot + 2) << lumaAt(lumas, flashSlot + 3);
        QVERIFY2(lumaAt(lumas, flashSlot) > 128 && lumaAt(lumas, flashSlot + 2) > 128,
                 "the flash is not at the time it was taken");
        QVERIFY2(lumaAt(lumas, flashSlot - 1) < 128 && lumaAt(lumas, flashSlot + 3) < 128,
                 "the flash is longer than it was");
    }

    // Each segment holds what the screen showed from its key to the next:
    // no picture from before, none from the pause, none lost to the
    // encoder's start.
    // The watermark's picture is the one the options name, wherever it lies
    // and whatever its name holds, not a file of a fixed name in ffmpeg's folder.
    void watermarkPictureComesFromItsPath_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("logo.png");
        QTest::newRow("filter graph's own characters")
            << QStringLiteral("it's [a] mark, 1:1; \\ end.png");
        QTest::newRow("blanks and Chinese") << QStringLiteral("我的 水印.png");
    }
    void watermarkPictureComesFromItsPath()
    {
        QFETCH(QString, name);
        QTemporaryDir pictures;
        const QString path = pictures.filePath(name);
        QImage red(32, 32, QImage::Format_RGB32);
        red.fill(QColor(255, 0, 0));
        QVERIFY(red.save(path, "PNG"));
        GeneratedRecording generated([](qint64) {
            GeneratedPictureSource::Picture picture;
            picture.luma = kDark;
            return picture;
        });
        Recording &recording = generated.recording;
        recording.options.watermark.setMarkType(MarkKind::Image);
        recording.options.watermark.setImageMarkPos(1); // top left, at 128:72
        recording.options.watermarkPicture = path;
        QString error;
        QVERIFY2(RecordingDriver::begin(recording, &error), qPrintable(error));
        QTest::qWait(1500);
        QStringList segments;
        QVERIFY(RecordingDriver::stop(recording, &segments));
        const QByteArray frame = greyFrame(segments.value(0), 1.0, kArea.width(), kArea.height());
        QCOMPARE(frame.size(), kArea.width() * kArea.height());
        // Red is grey 76 as ffmpeg converts it, the dark picture about 28.
        const int marked = quint8(frame.at((72 + 16) * kArea.width() + 128 + 16));
        const int unmarked = quint8(frame.at(20 * kArea.width() + 20));
        QVERIFY2(std::abs(marked - 76) <= 8 && unmarked < 40,
                 qPrintable(
                     QStringLiteral("%1 under the mark, %2 beside it").arg(marked).arg(unmarked)));
    }

    void pauseAndContinueAtTheKey()
    {
        std::atomic<qint64> pauseFrom_us{std::numeric_limits<qint64>::max()};
        std::atomic<qint64> pauseTo_us{std::numeric_limits<qint64>::max()};
        GeneratedRecording generated(
            [&](qint64 tick_us) {
                GeneratedPictureSource::Picture picture;
                // Bright only while paused: none of it may be recorded.
                picture.luma = tick_us >= pauseFrom_us && tick_us < pauseTo_us
                                   ? kBright
                                   : kDark + int(tick_us / 100000 % 2) * 20;
                return picture;
            },
            true);
        Recording &recording = generated.recording;
        QString error;
        QList<QPair<qint64, qint64>> keys; // each segment's key and end, as bracketed
        for (int segment = 0; segment < 3; ++segment) {
            const qint64 before_us = PictureFrame::now_us();
            QVERIFY2(RecordingDriver::begin(recording, &error), qPrintable(error));
            QTest::qWait(1200);
            keys << qMakePair(before_us, PictureFrame::now_us());
            if (segment == 2)
                break;
            QVERIFY(RecordingDriver::pause(recording));
            pauseFrom_us = PictureFrame::now_us();
            QTest::qWait(700);
            pauseTo_us = PictureFrame::now_us();
        }
        QStringList segments;
        QVERIFY(RecordingDriver::stop(recording, &segments));
        QCOMPARE(segments.size(), 3);
        const qint64 interval_us = std::llround(1e6 / kFrameRate);
        for (int i = 0; i < segments.size(); ++i) {
            const SegmentTiming timing = SegmentTiming::load(segments.at(i));
            const qint64 start_us = std::llround(timing.pictureStart * 1e6);
            const qint64 length_us = std::llround(timing.duration() * 1e6);
            const qint64 recorded_us = keys.at(i).second - start_us;
            qInfo() << "segment" << i << "starts" << (start_us - keys.at(i).first) / 1000.0
                    << "ms after the key was pressed; picture" << length_us / 1000.0 << "ms of"
                    << recorded_us / 1000.0 << "ms recorded";
            QVERIFY(start_us >= keys.at(i).first && start_us - keys.at(i).first < 50000);
            // Ended between the pause's moment and its return, give or take a frame.
            QVERIFY2(std::abs(length_us - recorded_us) <= 2 * interval_us + 50000,
                     "the segment's picture is not as long as it was recorded");
            const MediaInfo info = probeMedia(segments.at(i));
            QVERIFY2(info.error.isEmpty(), qPrintable(info.error));
            const QByteArray lumas = frameLumas(segments.at(i), kRate);
            QVERIFY2(!lumas.isEmpty(), "the segment does not decode");
            for (int frame = 0; frame < lumas.size(); ++frame)
                QVERIFY2(lumaAt(lumas, frame) < 128, "a picture from the pause was recorded");
        }
    }

    // A still picture is written about once a second, yet the file is as
    // long as the recording and can be played from anywhere.
    void stillPictureKeepsItsLength()
    {
        GeneratedRecording generated([](qint64) { return GeneratedPictureSource::Picture(); });
        Recording &recording = generated.recording;
        QString error;
        QVERIFY2(RecordingDriver::begin(recording, &error), qPrintable(error));
        QTest::qWait(3500);
        QStringList segments;
        QVERIFY(RecordingDriver::stop(recording, &segments));
        QCOMPARE(segments.size(), 1);
        const SegmentTiming timing = SegmentTiming::load(segments.first());
        const MediaInfo info = probeMedia(segments.first());
        QVERIFY2(info.error.isEmpty(), qPrintable(info.error));
        qInfo() << "file" << info.duration_s << "s, timing" << timing.duration() << "s";
        QVERIFY(std::abs(timing.duration() - 3.5) < 0.3);
        QVERIFY2(std::abs(info.duration_s - timing.duration()) < 0.1,
                 "the file is not as long as the still picture was recorded");
        const QByteArray lumas = frameLumas(segments.first(), kRate);
        QVERIFY2(std::abs(lumas.size() - timing.frames) <= 1, "the picture has gaps");
        QVERIFY2(!greyFrame(segments.first(), 2.5, kArea.width(), kArea.height()).isEmpty(),
                 "the file does not play from the middle");
        // Read through as a damaged segment is: the same length.
        SegmentTiming measured = timing;
        measured.readFromSegment(segments.first());
        QVERIFY2(std::abs(measured.frames - timing.frames) <= 1,
                 qPrintable(QStringLiteral("measured %1 frames of %2")
                                .arg(measured.frames)
                                .arg(timing.frames)));
    }

    // A source that gives out (the desktop stopped sharing its screen) ends
    // the recording as a stop does: what came before is saved, and said.
    void sourceGivingOutEndsTheRecording()
    {
        const qint64 gone_us = PictureFrame::now_us() + 2 * kSecond_us;
        GeneratedRecording generated([gone_us](qint64 tick_us) {
            GeneratedPictureSource::Picture picture;
            picture.luma = int(tick_us / 100000 % 2) ? kDark : kBright;
            picture.gone = tick_us >= gone_us;
            return picture;
        });
        Recording &recording = generated.recording;
        QSignalSpy finished(&recording, &Recording::finished);
        QSignalSpy noticed(&recording, &Recording::noticed);
        QString error;
        QVERIFY2(RecordingDriver::begin(recording, &error), qPrintable(error));
        QVERIFY(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 10000));
        QCOMPARE(noticed.size(), 1);
        const auto notice = noticed.first().first().value<RecordingNotice>();
        QCOMPARE(notice.kind, RecordingNotice::Kind::ShareEnded);
        // Stamped with the time recorded until then.
        QVERIFY2(notice.at_us > 0 && notice.at_us < 3 * kSecond_us,
                 qPrintable(QString::number(notice.at_us)));
        const QStringList segments = finished.first().first().toStringList();
        QCOMPARE(segments.size(), 1);
        const MediaInfo info = probeMedia(segments.first());
        QVERIFY2(info.error.isEmpty(), qPrintable(info.error));
        QVERIFY2(info.duration_s > 1.5 && info.duration_s < 2.5,
                 qPrintable(QString::number(info.duration_s)));
    }

    // An encoder that falls behind costs dropped frames, counted, never an
    // unbounded queue; the recording goes on and keeps its length.
    void encoderBehindDropsAndCounts()
    {
        GeneratedRecording generated(
            [](qint64 tick_us) {
                GeneratedPictureSource::Picture picture;
                picture.luma = kDark + int(tick_us / 33000 % 8) * 10;
                return picture;
            },
            true);
        Recording &recording = generated.recording;
        const qint64 encoder = beginAndHaltEncoder(recording);
        QVERIFY(encoder > 0);
        QTest::qWait(2000);
        ::kill(pid_t(encoder), SIGCONT);
        QTest::qWait(1000);
        QStringList segments;
        QVERIFY(RecordingDriver::stop(recording, &segments));
        QCOMPARE(segments.size(), 1);
        const SegmentTiming timing = SegmentTiming::load(segments.first());
        qInfo() << "dropped" << timing.dropped << "of" << timing.frames << "frames";
        QVERIFY2(timing.dropped > 30, "frames were queued without limit");
        const MediaInfo info = probeMedia(segments.first());
        QVERIFY2(info.error.isEmpty(), qPrintable(info.error));
        QVERIFY(std::abs(info.duration_s - timing.duration()) < 0.2);
        QVERIFY(timing.duration() > 3.0);
    }

    // An encoder that hangs when the picture ends: the recording fails as one
    // that would not end, and nothing holds the event loop while it waits.
    void aHungEncoderAtAPauseFailsWithoutHolding()
    {
        GeneratedRecording generated([](qint64 tick_us) {
            GeneratedPictureSource::Picture picture;
            picture.luma = int(tick_us / 100000 % 2) ? kDark : kBright;
            return picture;
        });
        Recording &recording = generated.recording;
        const qint64 encoder = beginAndHaltEncoder(recording);
        QVERIFY(encoder > 0);
        QSignalSpy failed(&recording, &Recording::failed);
        EventLoopProbe probe;
        recording.pause();
        QVERIFY(QTest::qWaitFor([&] { return !failed.isEmpty(); }, 20000));
        const qint64 stall_ms = probe.longestStall_ms();
        ::kill(pid_t(encoder), SIGCONT); // ended by then; harmless if not
        QCOMPARE(recording.failure(), Recording::Failure::DidNotEnd);
        QVERIFY2(stall_ms < 100, qPrintable(QString::number(stall_ms)));
    }
};

MIRELCAP_TEST_MAIN(TestPictureStream)
#include "tst_picturestream.moc"
