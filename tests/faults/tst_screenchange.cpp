#include "../engine/mediaprobe.h"
#include "engine/nosoundsources.h"
#include "engine/qwatermark.h"
#include "engine/recording.h"
#include "support/owndisplay.h"
#include "support/recordingdriver.h"
#include "support/testenvironment.h"
#include "windows/desktopgeometry.h"
#include "windows/recordingtexts.h"
#include "windows/screenfloating.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <functional>

namespace
{

constexpr qint64 kSecond_us = 1000000;
// The screen every case starts from; the server also offers the sizes the
// cases change to.
const QSize kScreen(1280, 1024);

QString screenSize(const QSize &size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

bool xrandr(const QStringList &arguments)
{
    QProcess xrandr;
    xrandr.start(QStringLiteral("xrandr"), arguments);
    return xrandr.waitForFinished(RecordingDriver::kSlow_ms) && xrandr.exitStatus() == 0 &&
           xrandr.exitCode() == 0;
}

// The mode changed as xrandr changes it; true when the server took it.
bool setScreenSize(const QSize &size)
{
    if (!xrandr({QStringLiteral("-s"), screenSize(size)}))
        return false;
    QProcess info;
    info.start(QStringLiteral("xdpyinfo"), QStringList());
    info.waitForFinished(RecordingDriver::kSlow_ms);
    return QString::fromUtf8(info.readAllStandardOutput())
        .contains(QStringLiteral("dimensions:    %1 pixels").arg(screenSize(size)));
}

// A monitor as a desktop sets one, device pixels; output "none" for one of
// no output's (a part of the screen, or one a projector's driver names).
QStringList setMonitor(const QString &name, const QRect &rect, const QString &output)
{
    return {QStringLiteral("--setmonitor"), name,
            QStringLiteral("%1/300x%2/200+%3+%4")
                .arg(rect.width())
                .arg(rect.height())
                .arg(rect.x())
                .arg(rect.y()),
            output};
}

const QString kLeft = QStringLiteral("left");
const QString kRight = QStringLiteral("right");
const QString kAdded = QStringLiteral("added");

// Two monitors side by side on the one output, as a docked laptop's screen
// with a second monitor beside it; true once Qt's server lists both.
bool splitIntoTwoMonitors()
{
    return xrandr(setMonitor(kLeft, QRect(0, 0, 640, 1024), QStringLiteral("default"))) &&
           xrandr(setMonitor(kRight, QRect(640, 0, 640, 1024), QStringLiteral("none"))) &&
           QTest::qWaitFor([] { return DesktopGeometry::monitors().size() == 2; }, 5000);
}

// Back to the output's own monitor, whatever a case set.
void removeSetMonitors()
{
    for (const QString &name : {kAdded, kRight, kLeft})
        xrandr({QStringLiteral("--delmonitor"), name}); // refused when not set
}

bool onAMonitor(const QRect &deviceRect)
{
    for (const QRect &monitor : DesktopGeometry::monitors())
        if (monitor.contains(deviceRect))
            return true;
    return false;
}

} // namespace

// The screen changes its mode under a recording: an area that no longer lies
// on it ends the recording as a desktop that stops sharing does, with what
// was recorded saved and the reason told; a screen that grows, or shrinks
// around the area, leaves it alone. The X server is one whose mode changes
// (the suite's own cannot), nested in the suite's, and the test's windows
// live on it.
class TestScreenChange : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        removeSetMonitors();
        QVERIFY(setScreenSize(kScreen));
        QTRY_COMPARE(DesktopGeometry::monitors().size(), 1);
    }

    void areaLeavingTheScreenEndsTheRecording_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QSize>("changedTo");
        QTest::addColumn<bool>("ends");
        QTest::newRow("lower screen, area at the bottom edge")
            << QRect(0, 824, 640, 200) << QSize(1280, 960) << true;
        QTest::newRow("narrower screen, area at the right edge")
            << QRect(1000, 100, 280, 200) << QSize(1024, 768) << true;
        QTest::newRow("smaller screen, the whole screen recorded")
            << QRect() << QSize(1024, 768) << true;
        QTest::newRow("smaller screen, area still on it")
            << QRect(100, 100, 320, 240) << QSize(1024, 768) << false;
        QTest::newRow("larger screen") << QRect(640, 824, 640, 200) << QSize(1600, 1200) << false;
    }
    void areaLeavingTheScreenEndsTheRecording()
    {
        QFETCH(QRect, area);
        QFETCH(QSize, changedTo);
        QFETCH(bool, ends);
        recordThroughChange(
            area, [&] { return setScreenSize(changedTo); }, ends);
    }

    // A monitor removed or added while the screen keeps its size, as a
    // desktop does when a cable is pulled or a monitor is turned off: an area
    // no monitor shows any more ends the recording as a smaller mode does;
    // one still shown in part goes on, the screen holds all of it.
    void areaLeavingTheMonitorsEndsTheRecording_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<bool>("ends");
        const QStringList rightGone{QStringLiteral("--delmonitor"), kRight};
        QTest::newRow("monitor removed, area on it")
            << QRect(800, 100, 320, 240) << rightGone << true;
        QTest::newRow("monitor removed, area on the other")
            << QRect(100, 100, 320, 240) << rightGone << false;
        QTest::newRow("monitor removed, area across both")
            << QRect(400, 100, 480, 240) << rightGone << false;
        QTest::newRow("monitor removed, the whole screen recorded")
            << QRect() << rightGone << false;
        QTest::newRow("monitor added")
            << QRect(800, 100, 320, 240)
            << setMonitor(kAdded, QRect(640, 512, 640, 512), QStringLiteral("none")) << false;
    }
    void areaLeavingTheMonitorsEndsTheRecording()
    {
        QFETCH(QRect, area);
        QFETCH(QStringList, change);
        QFETCH(bool, ends);
        QVERIFY(splitIntoTwoMonitors());
        recordThroughChange(
            area, [&] { return xrandr(change); }, ends);
    }

    // A bar the change left off the screen comes back onto it.
    void barComesBackOntoTheScreen_data()
    {
        QTest::addColumn<bool>("twoMonitors");
        QTest::addColumn<QStringList>("change");
        QTest::newRow("smaller mode")
            << false << QStringList{QStringLiteral("-s"), QStringLiteral("1024x768")};
        QTest::newRow("its monitor removed")
            << true << QStringList{QStringLiteral("--delmonitor"), kRight};
    }
    void barComesBackOntoTheScreen()
    {
        QFETCH(bool, twoMonitors);
        QFETCH(QStringList, change);
        if (twoMonitors)
            QVERIFY(splitIntoTwoMonitors());
        ScreenFloating bar;
        RecordingOptions options;
        options.sound = SoundChoice::None;
        options.region = QRect(100, 100, 320, 240);
        bar.setOptions(options);
        bar.placeBelow(options.region);
        // Where the user dragged it.
        bar.move(DesktopGeometry::toLogical(QRect(QPoint(1050, 950), bar.size())).topLeft());
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QTRY_VERIFY(onAMonitor(DesktopGeometry::toDevice(bar.frameGeometry())));
        QVERIFY(xrandr(change));
        QTRY_VERIFY2_WITH_TIMEOUT(onAMonitor(DesktopGeometry::toDevice(bar.frameGeometry())),
                                  qPrintable(QStringLiteral("bar at %1,%2")
                                                 .arg(bar.frameGeometry().x())
                                                 .arg(bar.frameGeometry().y())),
                                  10000);
    }

private:
    // Records the area through the change; then either the recording went on
    // untouched, or it ended by itself, told why and saved what came before.
    void recordThroughChange(const QRect &area, const std::function<bool()> &change, bool ends)
    {
        QTemporaryDir folder;
        QWaterMark mark{false};
        Recording recording;
        recording.options.sound = SoundChoice::None;
        recording.options.region = area;
        recording.options.watermark = mark;
        recording.options.outputFolder = folder.path();
        recording.setSoundSources(std::make_unique<NoSoundSources>());
        QSignalSpy finished(&recording, &Recording::finished);
        QString error;
        QVERIFY2(RecordingDriver::begin(recording, &error), qPrintable(error));
        QTest::qWait(1500);
        const qint64 changed_us = PictureFrame::now_us();
        QVERIFY(change());

        if (!ends) {
            QTest::qWait(2000);
            QCOMPARE(recording.state(), Recording::State::Recording);
            QVERIFY(recording.notices().isEmpty());
            QStringList segments;
            QVERIFY(RecordingDriver::stop(recording, &segments));
            const MediaInfo info = probeMedia(segments.value(0));
            QVERIFY2(info.duration_s > 3.0, qPrintable(QString::number(info.duration_s)));
            return;
        }
        // Before: the picture froze at its last frame, silently, to the end.
        QVERIFY2(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 10000),
                 qPrintable(QStringLiteral("still %1 after the change")
                                .arg(QVariant::fromValue(recording.state()).toString())));
        const qint64 ended_us = PictureFrame::now_us();
        QCOMPARE(recording.notices().size(), 1);
        const RecordingNotice notice = recording.notices().first();
        QCOMPARE(notice.kind, RecordingNotice::Kind::AreaOffScreen);
        QVERIFY2(notice.at_us > kSecond_us && notice.at_us < 5 * kSecond_us,
                 qPrintable(QString::number(notice.at_us)));
        QVERIFY(RecordingTexts::notice(notice).contains(QStringLiteral("不在屏幕上")));
        // What was recorded until the change is saved, and no frozen picture after it.
        const QStringList segments = finished.first().first().toStringList();
        QCOMPARE(segments.size(), 1);
        const MediaInfo info = probeMedia(segments.first());
        QVERIFY2(info.error.isEmpty(), qPrintable(info.error));
        QVERIFY2(info.duration_s > 1.0 &&
                     info.duration_s < double(notice.at_us + ended_us - changed_us) / 1e6 + 0.5,
                 qPrintable(QString::number(info.duration_s)));
    }
};

MIRELCAP_OWN_DISPLAY_TEST_MAIN(TestScreenChange, "Xephyr", kScreen)

#include "tst_screenchange.moc"
