/*
 * Tests the frame drawn around a chosen recording area: the clamped rectangle it reports, the
 * place and mask of its window, and the desktop showing through the middle. init() creates a
 * frame, which brings up the selection overlay, and cleanup() removes both so that the next test
 * or data row starts with a new pair. Clamping is checked by passing rectangles in directly. The
 * last test selects an area with the real pointer instead and reads pixels back from the screen.
 */
#include "selection/screencapture.h"
#include "selection/selectionoverlay.h"
#include "selectiondesktop.h"
#include "support/testenvironment.h"

#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <memory>

// The recording-area frame on the real X server: what it reports, where its
// bars lie and what they leave visible.
class TestScreenCapture : public QObject
{
    Q_OBJECT

    static constexpr QRgb kGreen = 0xff3abb8a;

    std::unique_ptr<ScreenCapture> frame;
    std::unique_ptr<QSignalSpy> selected;
    QPointer<SelectionOverlay> overlay;

    // A new frame, which opens a new overlay.
    void newFrame()
    {
        // The spy goes before the frame it watches. This matters on a second call within a test,
        // when an old pair still exists.
        selected.reset();
        frame = std::make_unique<ScreenCapture>();
        selected = std::make_unique<QSignalSpy>(frame.get(), &ScreenCapture::screenSelect);
        QVERIFY(frame->isHidden());
        overlay = SelectionOverlay::instance();
        QVERIFY(overlay->isVisible());
    }

    void closeOverlay()
    {
        // The pointer clears itself when the overlay is deleted, so this may be called from a test
        // and again from cleanup().
        if (overlay)
            overlay->close();
    }

private slots:
    void init() { newFrame(); }

    void cleanup()
    {
        selected.reset();
        frame.reset();
        closeOverlay();
        SelectionOverlay::destroyInstance();
        // An object given to deleteLater() lives until its event is handled. Sending those events
        // now lets the check below hold without waiting for the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(overlay.isNull());
    }

    void clampsAndFramesTheConfirmedArea_data()
    {
        QTest::addColumn<QRect>("confirmed");
        // Clamping cuts off what lies outside and does not move the area: columns -10 to 89 become
        // 0 to 89, which is 90 wide.
        QTest::addColumn<QRect>("reported");
        // The test display is 1920 x 1080 at (0, 0).
        QTest::newRow("left of the desktop") << QRect(-10, 5, 100, 50) << QRect(0, 5, 90, 50);
        QTest::newRow("past the right edge")
            << QRect(1800, 100, 200, 100) << QRect(1800, 100, 120, 100);
        QTest::newRow("above and below") << QRect(50, -20, 100, 1200) << QRect(50, 0, 100, 1080);
        QTest::newRow("inside") << QRect(200, 300, 640, 480) << QRect(200, 300, 640, 480);
        QTest::newRow("whole desktop") << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1080);
        QTest::newRow("empty") << QRect(100, 100, 0, 0) << QRect(100, 100, 0, 0);
    }

    void clampsAndFramesTheConfirmedArea()
    {
        QFETCH(QRect, confirmed);
        QFETCH(QRect, reported);
        // Closing the overlay without a selection must report nothing, since the count checked
        // below allows a single report in total.
        closeOverlay();
        // Calls the slot by name, as the overlay's signal would. In the same thread the call is
        // direct, so the report has arrived when it returns.
        QVERIFY(QMetaObject::invokeMethod(frame.get(), "screenShotClose", Q_ARG(QRect, confirmed)));
        QCOMPARE(selected->count(), 1);
        QCOMPARE(selected->takeFirst().at(0).toRect(), reported);
        QVERIFY(frame->isVisible());
        // Three pixels on each side: an area of 640 x 480 at (200, 300) gets a window of 646 x 486
        // at (197, 297).
        const QRect outside = reported.adjusted(-3, -3, 3, 3);
        QCOMPARE(frame->geometry(), outside);
        // Only the 3-pixel bars belong to the window.
        const QRegion bars = frame->mask();
        // The mask is in the window's own coordinates. Two opposite corners and the innermost
        // column of the left bar must belong to it, while (3, 3), the area's first pixel, must
        // not. An empty area leaves a 6 x 6 window in which (3, 3) is already part of the right
        // and bottom bars, hence the exception.
        QVERIFY(bars.contains(QPoint(0, 0)));
        QVERIFY(bars.contains(QPoint(outside.width() - 1, outside.height() - 1)));
        QVERIFY(bars.contains(QPoint(2, outside.height() / 2)));
        QVERIFY(!bars.contains(QPoint(3, 3)) || reported.isEmpty());
    }

    void clampingFollowsADesktopNotAtTheOrigin_data()
    {
        QTest::addColumn<QRect>("desktop");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("clamped");
        // A second screen left of the first: the desktop starts at x = -1280.
        const QRect twoScreens(-1280, 0, 3200, 1080);
        QTest::newRow("on the left screen")
            << twoScreens << QRect(-1200, 10, 300, 200) << QRect(-1200, 10, 300, 200);
        // Columns -1300 to -1201 are cut at -1280, which leaves 80.
        QTest::newRow("past the left screen")
            << twoScreens << QRect(-1300, 10, 100, 50) << QRect(-1280, 10, 80, 50);
        QTest::newRow("across both screens")
            << twoScreens << QRect(-100, 10, 300, 50) << QRect(-100, 10, 300, 50);
        // Nothing at the top of the desktop's first 100 rows.
        const QRect lowered(0, 100, 1920, 1080);
        // Rows 50 to 149 are cut at 100, which leaves 50.
        QTest::newRow("above a lowered desktop")
            << lowered << QRect(10, 50, 100, 100) << QRect(10, 100, 100, 50);
    }

    void clampingFollowsADesktopNotAtTheOrigin()
    {
        QFETCH(QRect, desktop);
        QFETCH(QRect, area);
        QFETCH(QRect, clamped);
        // The desktop is passed in, so layouts can be tested that the test display does not have.
        QCOMPARE(ScreenCapture::clampToDesktop(area, desktop), clamped);
    }

    void aConfirmedSelectionIsFramedOnTheScreen()
    {
        // Being local, it also stops its xterm and window when the test skips or fails early.
        SelectionDesktop desktop;
        const QString missing = desktop.start();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        // Start over, so the overlay's picture holds the Qt window.
        closeOverlay();
        QTRY_VERIFY_WITH_TIMEOUT(desktop.drawn(), 20000);
        newFrame();
        QVERIFY(QTest::qWaitForWindowExposed(overlay.data()));

        // The overlay is released only after its close handling has returned.
        bool overlayAliveAtSignal = false;
        connect(frame.get(), &ScreenCapture::screenSelect, this,
                [&] { overlayAliveAtSignal = !overlay.isNull(); });

        // The area will be 100 x 70 at (180, 110) in this 300 x 200 window. That leaves room
        // around it, so the point sampled 4 pixels outside still shows the window's colour.
        const QRect window = desktop.qtWindowRect();
        // Clear of the window's native control.
        const QRect area(window.left() + 180, window.top() + 110, 100, 70);
        // bottomRight() is the last pixel inside, so the button is released one further on: from x
        // to x + 100 for a width of 100.
        QVERIFY(SelectionDesktop::drag(area.topLeft(), area.bottomRight() + QPoint(1, 1)));
        // The button belongs to the overlay and is deleted with it, so it must not be used after
        // the click.
        const auto *ok = overlay->findChild<QPushButton *>(QStringLiteral("btn_ok"));
        QTRY_VERIFY(ok->isVisible());
        QVERIFY(SelectionDesktop::pointerTo(ok->mapToGlobal(ok->rect().center())));
        QVERIFY(SelectionDesktop::click(1));

        QTRY_COMPARE(selected->count(), 1);
        QCOMPARE(selected->takeFirst().at(0).toRect(), area);
        QVERIFY(overlayAliveAtSignal);
        QTRY_VERIFY(overlay.isNull());
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        QCOMPARE(frame->geometry(), area.adjusted(-3, -3, 3, 3));

        // Green bars just outside the area; the area itself shows the desktop
        // (the window beneath repaints itself once the overlay has gone).
        auto screenAt = [](const QPoint &point) {
            // Reads the screen itself and not the widget, so it shows what really ends up visible
            // there. It grabs anew on each retry.
            return QGuiApplication::primaryScreen()
                ->grabWindow(0, point.x(), point.y(), 1, 1)
                .toImage()
                .pixel(0, 0);
        };
        const QRgb beneath = SelectionDesktop::kWindowColour;
        // These points cover the bars' inner edge, two outer corners and the middle of the left
        // bar.
        QTRY_COMPARE(screenAt(area.topLeft() - QPoint(1, 1)), kGreen);
        QTRY_COMPARE(screenAt(area.topLeft() - QPoint(3, 3)), kGreen);
        QTRY_COMPARE(screenAt(area.bottomRight() + QPoint(3, 3)), kGreen);
        QTRY_COMPARE(screenAt(QPoint(area.left() - 2, area.center().y())), kGreen);
        QTRY_COMPARE(screenAt(area.topLeft()), beneath);
        QTRY_COMPARE(screenAt(area.center()), beneath);
        QTRY_COMPARE(screenAt(area.bottomRight()), beneath);
        // One pixel beyond the outer corner, which proves that the bars are no thicker than 3.
        QTRY_COMPARE(screenAt(area.topLeft() - QPoint(4, 4)), beneath);
        // Opaque, so a compositing manager shows the bars too.
        QCOMPARE(qAlpha(frame->grab().toImage().pixel(0, 0)), 255);
    }
};

MIRELCAP_TEST_MAIN(TestScreenCapture)
#include "tst_screencapture.moc"
