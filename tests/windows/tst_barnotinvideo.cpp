#include "../engine/mediaprobe.h"
#include "engine/qwatermark.h"
#include "support/owndisplay.h"
#include "windows/desktopgeometry.h"
#include "windows/screenfloating.h"

#include <QCursor>
#include <QLabel>
#include <QPainter>

namespace
{

const QSize kScreen(1280, 720);
// Rounding and the encoder's losses move a grey level by a few.
constexpr int kTolerance = 12;

// Runs a tool on the test's display to its end; its standard output.
QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    tool.waitForFinished(60000);
    return tool.readAllStandardOutput();
}

// The screen as shown, as 8-bit grey values converted as ffmpeg converts a recording.
QByteArray greyScreen(const QTemporaryDir &folder)
{
    const QString dump = folder.filePath(QStringLiteral("screen.xwd"));
    run(QStringLiteral("xwd"), {QStringLiteral("-root"), QStringLiteral("-screen"),
                                QStringLiteral("-silent"), QStringLiteral("-out"), dump});
    const QByteArray grey =
        run(QStringLiteral("ffmpeg"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), dump,
             QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
             QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("gray"),
             QStringLiteral("-")});
    return grey.size() == kScreen.width() * kScreen.height() ? grey : QByteArray();
}

// Pixels of a that differ from b's inside box, the pointer's corner left out.
int differences(const QByteArray &a, const QByteArray &b, const QRect &box, const QPoint &pointer)
{
    const QRect cursor(pointer - QPoint(8, 8), QSize(48, 48));
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const int at = y * kScreen.width() + x;
            if (!cursor.contains(x, y) && std::abs(quint8(a[at]) - quint8(b[at])) > kTolerance)
                ++count;
        }
    return count;
}

// Bands of grey and a fine grid, so the bar shows against any part of it.
QImage desktopPicture()
{
    QImage picture(kScreen, QImage::Format_RGB32);
    QPainter painter(&picture);
    for (int band = 0; band < 8; ++band)
        painter.fillRect(
            QRect(band * kScreen.width() / 8, 0, kScreen.width() / 8, kScreen.height()),
            QColor::fromHsv(band * 40, 60, 90 + band * 20));
    painter.setPen(QColor(250, 250, 250));
    for (int x = 0; x < kScreen.width(); x += 40)
        painter.drawLine(x, 0, x, kScreen.height());
    return picture;
}

} // namespace

// A whole-screen recording (the bar placed over the area, as at the bottom of
// every screen) holds the screen, not the bar: the bar shows its keys at the
// start and then keeps out of the picture. The screen is one of the test's
// own, with a picture nothing else draws over.
class TestBarNotInVideo : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;
    QByteArray reference; // the screen without the bar

private slots:
    void initTestCase()
    {
        const QString path = folder.filePath(QStringLiteral("desktop.png"));
        QVERIFY(desktopPicture().save(path));
        run(QStringLiteral("display"), {QStringLiteral("-window"), QStringLiteral("root"), path});
        QCursor::setPos(QPoint(20, 20));
        reference = greyScreen(folder);
        QVERIFY(!reference.isEmpty());
    }

    void wholeScreenFramesHoldTheScreenWithoutTheBar()
    {
        const QRect whole(QPoint(0, 0), kScreen);
        QTemporaryDir output;
        QWaterMark mark{false};
        RecordingOptions options;
        options.sound = SoundChoice::None;
        options.region = whole;
        options.watermark = mark;
        options.outputFolder = output.path();
        ScreenFloating bar;
        QSignalSpy done(&bar, &ScreenFloating::sig_recordDone);
        bar.placeBelow(whole);
        bar.setOptions(options);
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        const QRect barRect = DesktopGeometry::toDevice(bar.frameGeometry());
        QVERIFY(whole.contains(barRect));
        // The comparison sees the bar where it is shown.
        QTRY_VERIFY(differences(greyScreen(folder), reference, barRect, QCursor::pos()) > 200);

        bar.on_btn_start_clicked();
        QTRY_COMPARE_WITH_TIMEOUT(bar.recording().state(), Recording::State::Recording, 30000);
        // For a moment it names the keys that stop and pause.
        auto *notice = bar.findChild<QLabel *>(QStringLiteral("text_notice"));
        const QString keysText = notice && notice->isVisible() ? notice->text() : QString();
        // Then it is out of the picture, for the rest of the recording.
        QTest::qWait(7000);
        bar.on_btn_stop_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), 30000);
        const QString file = done.first().first().toStringList().value(0);
        const MediaInfo info = probeMedia(file);
        QVERIFY2(info.error.isEmpty(), qPrintable(info.error));
        for (const double before_s : {1.5, 0.5}) {
            const QByteArray frame =
                greyFrame(file, info.duration_s - before_s, kScreen.width(), kScreen.height());
            QCOMPARE(frame.size(), reference.size());
            const int different = differences(frame, reference, whole, QCursor::pos());
            QVERIFY2(different < 100, qPrintable(QStringLiteral("%1 pixels differ %2 s before the "
                                                                "end (the bar is %3x%4)")
                                                     .arg(different)
                                                     .arg(before_s)
                                                     .arg(barRect.width())
                                                     .arg(barRect.height())));
        }
        QVERIFY2(keysText.contains(QStringLiteral("F7")) && keysText.contains(QStringLiteral("F8")),
                 qPrintable(keysText));
    }

    // The start key brings the bar back; shown, it stays: the user's choice.
    void startKeyBringsTheBarBack()
    {
        const QRect whole(QPoint(0, 0), kScreen);
        QTemporaryDir output;
        QWaterMark mark{false};
        RecordingOptions options;
        options.sound = SoundChoice::None;
        options.region = whole;
        options.watermark = mark;
        options.outputFolder = output.path();
        ScreenFloating bar;
        QSignalSpy done(&bar, &ScreenFloating::sig_recordDone);
        bar.placeBelow(whole);
        bar.setOptions(options);
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        bar.on_btn_start_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(!bar.isVisible(), 30000);
        bar.on_btn_start_clicked(); // the start hotkey while recording
        QVERIFY(bar.isVisible());
        QTest::qWait(6000);
        QVERIFY(bar.isVisible());
        bar.on_btn_stop_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), 30000);
    }

    // While paused nothing is recorded: a kept-out bar shows to continue,
    // and is out of the picture again before the next segment's first.
    void keptOutBarShowsWhilePaused()
    {
        const QRect whole(QPoint(0, 0), kScreen);
        QTemporaryDir output;
        QWaterMark mark{false};
        RecordingOptions options;
        options.sound = SoundChoice::None;
        options.region = whole;
        options.watermark = mark;
        options.outputFolder = output.path();
        ScreenFloating bar;
        QSignalSpy done(&bar, &ScreenFloating::sig_recordDone);
        bar.placeBelow(whole);
        bar.setOptions(options);
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        bar.on_btn_start_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(!bar.isVisible(), 30000);
        bar.togglePause(); // the pause hotkey
        QTRY_COMPARE_WITH_TIMEOUT(bar.recording().state(), Recording::State::Paused, 30000);
        QTRY_VERIFY(bar.isVisible());
        bar.togglePause();
        QVERIFY(!bar.isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(bar.recording().state(), Recording::State::Recording, 30000);
        QVERIFY(!bar.isVisible());
        bar.on_btn_stop_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), 30000);
        QCOMPARE(done.first().first().toStringList().size(), 2);
    }

    // With a monitor beside the area, the bar waits there, in sight.
    void barMovesToAnotherMonitor()
    {
        const QRect left(0, 0, 640, 720);
        const QRect right(640, 0, 640, 720);
        // The first monitor takes the screen's one output, the other none.
        run(QStringLiteral("xrandr"),
            {QStringLiteral("--setmonitor"), QStringLiteral("left"),
             QStringLiteral("640/169x720/190+0+0"), QStringLiteral("screen")});
        run(QStringLiteral("xrandr"),
            {QStringLiteral("--setmonitor"), QStringLiteral("right"),
             QStringLiteral("640/169x720/190+640+0"), QStringLiteral("none")});
        QCOMPARE(DesktopGeometry::monitors(), (QList<QRect>{left, right}));
        QTemporaryDir output;
        QWaterMark mark{false};
        RecordingOptions options;
        options.sound = SoundChoice::None;
        options.region = left;
        options.watermark = mark;
        options.outputFolder = output.path();
        ScreenFloating bar;
        QSignalSpy done(&bar, &ScreenFloating::sig_recordDone);
        bar.placeBelow(left);
        bar.setOptions(options);
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QVERIFY(left.contains(DesktopGeometry::toDevice(bar.frameGeometry())));
        bar.on_btn_start_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(right.contains(DesktopGeometry::toDevice(bar.frameGeometry())),
                                 30000);
        QTest::qWait(6000);
        QVERIFY(bar.isVisible());
        QVERIFY(right.contains(DesktopGeometry::toDevice(bar.frameGeometry())));
        bar.on_btn_stop_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), 30000);
    }
};

MIRELCAP_OWN_DISPLAY_TEST_MAIN(TestBarNotInVideo, "Xvfb", kScreen)

#include "tst_barnotinvideo.moc"
