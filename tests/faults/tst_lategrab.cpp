#include "engine/capturecommand.h"
#include "engine/mediaprobe.h"
#include "engine/qwatermark.h"
#include "recordingbar.h"
#include "support/testenvironment.h"

namespace
{

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr double kFrameRate = 30000.0 / 1001;
constexpr int kLateGrab = 10;
constexpr int kWhiteFrame = 40;

// The screen as a loaded machine grabs it: black at 29.97 frames a second,
// one grab 28 ms (0.85 of a frame) late, a white frame later on.
QString grabsWithOneLate()
{
    return QStringLiteral("color=c=black:size=%1x%2:rate=30000/1001,settb=1/1000000,"
                          "drawbox=color=white:t=fill:enable='eq(n,%3)',"
                          "setpts='(N+0.85*eq(N,%4))/FRAME_RATE/TB'")
        .arg(kWidth)
        .arg(kHeight)
        .arg(kWhiteFrame)
        .arg(kLateGrab);
}

double brightness(const QByteArray &frame)
{
    qint64 sum = 0;
    for (char pixel : frame)
        sum += quint8(pixel);
    return frame.isEmpty() ? -1 : double(sum) / frame.size();
}

} // namespace

// A late grab costs at most its own frame: every frame after it plays at
// the time it was grabbed, so the picture stays in step with the sound
// that is lined up with it by time.
class TestLateGrab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // ffmpeg reads "font.otf" and "water.png" from its working folder, the recorder's.
        QVERIFY(QDir::setCurrent(QFileInfo(QStringLiteral(MIRELCAP_BINARY)).path()));
    }

    void laterFramesKeepTheirTimes_data()
    {
        QTest::addColumn<int>("markType");
        QTest::newRow("no mark") << 0;
        QTest::newRow("picture mark") << 1;
        QTest::newRow("text mark") << 2;
    }

    void laterFramesKeepTheirTimes()
    {
        QFETCH(int, markType);
        QWaterMark mark(false);
        mark.setMarkType(markType);
        mark.setTextMark(QStringLiteral("mark"));
        CaptureCommand capture;
        capture.audioType = 3;
        capture.region = QRect(0, 0, kWidth, kHeight);
        capture.watermark = &mark;
        QTemporaryDir output;
        const QString file = output.filePath(QStringLiteral("late.mp4"));
        QString said;
        QVERIFY2(RecordingBar::recordTestPicture(capture, file, &said, grabsWithOneLate(), 60),
                 qPrintable(said));

        // The first frame from a quarter of a frame before the slot on: the slot's own.
        auto frameAt = [&](int frame) {
            return brightness(greyFrame(file, (frame - 0.25) / kFrameRate, kWidth, kHeight));
        };
        const double before = frameAt(kWhiteFrame - 1);
        const double white = frameAt(kWhiteFrame);
        const double after = frameAt(kWhiteFrame + 1);
        qInfo() << "brightness of the frames around the white one:" << before << white << after;
        QVERIFY2(white > 128, "the white frame is not at the time it was grabbed");
        QVERIFY2(before >= 0 && before < 128 && after >= 0 && after < 128,
                 "the white frame is not where it was grabbed");
    }
};

MIRELCAP_TEST_MAIN(TestLateGrab)
#include "tst_lategrab.moc"
