/*
 * Drives the selection overlay with real pointer and key input, then checks what it shows and what
 * it reports through the closed spy. A test opens the overlay at a desktop point, clicks or drags,
 * and ends with either one reported rectangle or a cancel that reports none. The input travels
 * through the X server, so results arrive later: the QTRY checks poll for the first visible
 * effect, and plain checks follow once that state is reached. The desktop is started once for the
 * class, while the overlay is closed after each test row.
 */
#include "overlaytest.h"
#include "support/processes.h"
#include "support/testenvironment.h"

// The overlay on the real X server under a window manager, with real windows
// beneath it and the real pointer and keyboard.
class TestSelectionOverlay : public OverlayTest
{
    Q_OBJECT

    void drawRect(const QRect &area)
    {
        // QRect's bottomRight() is the last pixel inside, so the drag ends one pixel further. For
        // QRect(300, 450, 400, 300) that is (700, 750), not (699, 749).
        QVERIFY(SelectionDesktop::drag(area.topLeft(), area.bottomRight() + QPoint(1, 1)));
        QTRY_VERIFY(buttonBar()->isVisible());
        // Stops here on a null rectangle, which the next line would dereference.
        QVERIFY(selection());
        QTRY_COMPARE(selection()->geometry(), area);
    }

    void expectCancelled()
    {
        // The hiding is waited for first, then queued events are run so that a late report could
        // still arrive. A count of 0 cannot be polled for, because it would pass at once.
        QTRY_VERIFY(!overlay->isVisible());
        QCoreApplication::processEvents();
        QCOMPARE(closed->count(), 0);
    }

    static void save(QWidget *widget, const QString &name)
    {
        const QString path = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
        QVERIFY(widget->grab().save(path));
        qInfo("saved for review: %s", qPrintable(path));
    }

private slots:
    void initTestCase()
    {
        // An empty string means the desktop is running; otherwise the text is the skip reason. A
        // skip in initTestCase() skips every test of the class.
        const QString missing = startDesktop();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
    }

    void cleanupTestCase() { desktop.stop(); }

    // Runs after each data row, also a failed one, so the next row starts without an open overlay.
    void cleanup() { closeOverlay(); }

    void aClickOnAHighlightedWindowTakesExactlyThatWindow_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("xterm") << QStringLiteral("xterm");
        QTest::newRow("Qt window") << QStringLiteral("window");
        QTest::newRow("native control inside the Qt window") << QStringLiteral("control");
        // The point lies over the hidden control, yet the Qt window around it is the expected
        // target.
        QTest::newRow("Qt window over its hidden native control") << QStringLiteral("hidden");
    }

    void aClickOnAHighlightedWindowTakesExactlyThatWindow()
    {
        QFETCH(QString, target);
        QRect window;
        QPoint at;
        if (target == QLatin1String("xterm")) {
            window = desktop.xtermRect();
            at = window.center();
        } else if (target == QLatin1String("control")) {
            window = desktop.controlRect();
            at = window.center();
        } else {
            window = desktop.qtWindowRect();
            at = target == QLatin1String("hidden") ? desktop.hiddenControlRect().center()
                                                   : window.bottomRight() - QPoint(20, 20);
        }
        open(at);
        // The click must wait for the highlight, since the pick takes the window highlighted at
        // that moment.
        QTRY_COMPARE(overlay->windowRect(), window);

        QVERIFY(SelectionDesktop::click(1));
        QTRY_VERIFY(buttonBar()->isVisible());
        QVERIFY(selection()->isVisible());
        QCOMPARE(selection()->geometry(), window);
        // Once a window is picked it becomes the selection, and the highlight is gone.
        QVERIFY(overlay->windowRect().isEmpty());
        if (target != QLatin1String("xterm")) {
            // The picked rectangle shows the frozen desktop undimmed.
            const QRgb colour = target == QLatin1String("control")
                                    ? SelectionDesktop::kControlColour
                                    : SelectionDesktop::kWindowColour;
            // The same point serves as desktop position and image pixel, which needs the overlay
            // to start at the desktop origin and to be unscaled.
            QCOMPARE(overlay->grab().toImage().pixel(at), colour);
        }

        // Confirming the pick reports the window, not an empty rectangle.
        QVERIFY(SelectionDesktop::pointerTo(buttonCentre("btn_ok")));
        QVERIFY(SelectionDesktop::click(1));
        QTRY_COMPARE(closed->count(), 1);
        // The spy entry is the signal's argument list, and its first argument is the reported
        // rectangle.
        QCOMPARE(closed->takeFirst().at(0).toRect(), window);
        QVERIFY(!overlay->isVisible());
    }

    void theHighlightShowsTheWindowUndimmed()
    {
        const QRect control = desktop.controlRect();
        open(control.center());
        QTRY_COMPARE(overlay->windowRect(), control);
        const QImage picture = overlay->grab().toImage();
        save(overlay.data(), QStringLiteral("selection-highlight.png"));

        QCOMPARE(picture.pixel(control.center()), SelectionDesktop::kControlColour);
        // The rest of the Qt window lies under the dimming.
        const QColor dimmed = picture.pixelColor(desktop.qtWindowRect().topLeft() + QPoint(5, 5));
        // Half of the undimmed red is the limit, so the test does not depend on the exact strength
        // of the dimming. A failure prints the colour found.
        QVERIFY2(dimmed.red() < qRed(SelectionDesktop::kWindowColour) / 2,
                 qPrintable(dimmed.name()));
        // A blue border of 4 pixels just outside the window.
        const QColor border = picture.pixelColor(control.left() - 2, control.center().y());
        // The border fills the columns left - 4 to left - 1. So left - 2 must be blue, and left -
        // 6 below is already past it.
        QCOMPARE(border, QColor(0, 175, 255));
        const QColor beyond = picture.pixelColor(control.left() - 6, control.center().y());
        QVERIFY(beyond != QColor(0, 175, 255));
    }

    void aClickOnTheBareDesktopShowsOnlyTheBar()
    {
        open(SelectionDesktop::bareDesktopPoint());
        QVERIFY(overlay->windowRect().isEmpty());
        QVERIFY(SelectionDesktop::click(1));
        QTRY_VERIFY(buttonBar()->isVisible());
        // The click leaves a rectangle object behind that stays hidden, so existence and
        // visibility are checked apart.
        QVERIFY(selection());
        QVERIFY(!selection()->isVisible());

        // Nothing chosen: the confirmation reports an empty rectangle, which
        // stands for the whole desktop.
        QVERIFY(SelectionDesktop::pointerTo(buttonCentre("btn_ok")));
        QVERIFY(SelectionDesktop::click(1));
        QTRY_COMPARE(closed->count(), 1);
        QCOMPARE(closed->takeFirst().at(0).toRect(), QRect());
    }

    void aDragShowsTheRectangleWithItsLabelAndBar()
    {
        open(SelectionDesktop::bareDesktopPoint());
        // Across the Qt window: its part inside the rectangle shows undimmed.
        const QRect area(800, 250, 250, 200);
        drawRect(area);
        QVERIFY(overlay->windowRect().isEmpty());
        QTRY_COMPARE(sizeLabel()->info(), QStringLiteral("250 x 200  双击完成"));
        QVERIFY(sizeLabel()->isVisible());
        // The label is 24 high and leaves one free row above the rectangle: 250 - 24 - 1 = 225.
        QCOMPARE(sizeLabel()->geometry(), QRect(800, 250 - 24 - 1, 200, 24));
        // The bar is aligned to the right edge, 800 + 250 = 1050, and starts on the first row
        // below, 250 + 200 = 450.
        QCOMPARE(buttonBar()->geometry(), QRect(1050 - 150, 450, 150, 36));

        const QImage picture = overlay->grab().toImage();
        const QPoint inside = desktop.qtWindowRect().topLeft() + QPoint(10, 10);
        // Makes sure the sample point is inside the area; otherwise the colour check would say
        // nothing about the rectangle. The outside point is guarded the same way.
        QVERIFY(area.contains(inside));
        QCOMPARE(picture.pixel(inside), SelectionDesktop::kWindowColour);
        const QPoint outside = desktop.qtWindowRect().bottomRight() - QPoint(5, 5);
        QVERIFY(!area.contains(outside));
        QVERIFY(picture.pixel(outside) != SelectionDesktop::kWindowColour);
        save(overlay.data(), QStringLiteral("selection-rectangle.png"));
    }

    void aDoubleClickConfirmsTheDraggedRectangle_data()
    {
        QTest::addColumn<QPoint>("at");
        // The rectangle covers x 300 to 699 and y 450 to 749, so this point is inside it and the
        // next one is outside.
        QTest::newRow("on the rectangle") << QPoint(500, 600);
        QTest::newRow("elsewhere on the overlay") << QPoint(1500, 200);
    }

    void aDoubleClickConfirmsTheDraggedRectangle()
    {
        QFETCH(QPoint, at);
        open(SelectionDesktop::bareDesktopPoint());
        drawRect(QRect(300, 450, 400, 300));
        QVERIFY(SelectionDesktop::pointerTo(at));
        QVERIFY(SelectionDesktop::click(1, 2));
        QTRY_COMPARE(closed->count(), 1);
        QCOMPARE(closed->takeFirst().at(0).toRect(), QRect(300, 450, 400, 300));
        QVERIFY(!overlay->isVisible());
    }

    void theHandlesMoveAndResize()
    {
        open(SelectionDesktop::bareDesktopPoint());
        drawRect(QRect(300, 450, 400, 300));
        // Inside: move by (50, -30).
        QVERIFY(SelectionDesktop::drag(QPoint(500, 600), QPoint(550, 570)));
        // A move shifts the position by the pointer's travel and keeps the size: 300 + 50 and 450
        // - 30.
        QTRY_COMPARE(selection()->geometry(), QRect(350, 420, 400, 300));
        QTRY_COMPARE(sizeLabel()->pos(), QPoint(350, 420 - 25));
        // The left edge: the right edge and the height stay.
        QVERIFY(SelectionDesktop::drag(QPoint(352, 570), QPoint(200, 640)));
        // The edge goes to the pointer's x itself, not by the distance travelled: left becomes 200
        // and the width 750 - 200 = 550. The change in y is ignored.
        QTRY_COMPARE(selection()->geometry(), QRect(200, 420, 550, 300));
        // The bottom-right corner: the top-left corner stays.
        QVERIFY(SelectionDesktop::drag(QPoint(747, 717), QPoint(800, 820)));
        // The release point becomes the corner just past the last pixel: 800 - 200 = 600 wide and
        // 820 - 420 = 400 high.
        QTRY_COMPARE(selection()->geometry(), QRect(200, 420, 600, 400));
        QTRY_COMPARE(buttonBar()->pos(), QPoint(800 - 150, 820));
        QTRY_COMPARE(sizeLabel()->info(), QStringLiteral("600 x 400  双击完成"));

        QVERIFY(SelectionDesktop::pointerTo(buttonCentre("btn_ok")));
        QVERIFY(SelectionDesktop::click(1));
        QTRY_COMPARE(closed->count(), 1);
        QCOMPARE(closed->takeFirst().at(0).toRect(), QRect(200, 420, 600, 400));
    }

    void aRightClickDiscardsTheRectangleAndHighlightingResumes()
    {
        open(SelectionDesktop::bareDesktopPoint());
        drawRect(QRect(1300, 600, 300, 200));
        QVERIFY(SelectionDesktop::pointerTo(QPoint(1700, 300)));
        QVERIFY(SelectionDesktop::click(3));
        // The rectangle is gone, not merely hidden, while the label and the bar are only hidden
        // and the overlay stays open.
        QTRY_VERIFY(!selection());
        QVERIFY(!sizeLabel()->isVisible());
        QVERIFY(!buttonBar()->isVisible());
        QVERIFY(overlay->isVisible());

        const QRect xterm = desktop.xtermRect();
        QVERIFY(SelectionDesktop::pointerTo(xterm.center()));
        QTRY_COMPARE(overlay->windowRect(), xterm);
        QCOMPARE(closed->count(), 0);
    }

    void cancelling_data()
    {
        QTest::addColumn<bool>("withRect");
        QTest::addColumn<QString>("how");
        QTest::newRow("Esc while a rectangle shows") << true << QStringLiteral("Escape");
        QTest::newRow("Esc while highlighting") << false << QStringLiteral("Escape");
        // As a window manager does when it focuses another window late.
        QTest::newRow("Esc after another window took the focus")
            << false << QStringLiteral("focus elsewhere, Escape");
        QTest::newRow("right click without a rectangle") << false << QStringLiteral("right");
        // This row needs a rectangle, because drawRect() is what brings up the bar holding the
        // button.
        QTest::newRow("cancel button") << true << QStringLiteral("button");
    }

    void cancelling()
    {
        QFETCH(bool, withRect);
        QFETCH(QString, how);
        open(desktop.xtermRect().center());
        if (withRect)
            drawRect(QRect(1300, 600, 300, 200));
        // Matches both Escape rows; the prefix test inside then picks the one that moves the focus
        // first.
        if (how.endsWith(QLatin1String("Escape"))) {
            if (how.startsWith(QLatin1String("focus elsewhere"))) {
                const QString xterm =
                    xdotoolSearch({QStringLiteral("--class"), QStringLiteral("xterm")})
                        .section(QLatin1Char('\n'), 0, 0);
                QVERIFY(!xterm.isEmpty());
                // With --sync xdotool waits for the focus change, so the key is sent only after
                // xterm has the focus.
                QVERIFY(SelectionDesktop::xdotool({QStringLiteral("windowfocus"),
                                                   QStringLiteral("--sync"), xterm}));
            }
            QVERIFY(SelectionDesktop::xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        } else if (how == QLatin1String("right")) {
            QVERIFY(SelectionDesktop::click(3));
        } else {
            QVERIFY(SelectionDesktop::pointerTo(buttonCentre("btn_cancel")));
            QVERIFY(SelectionDesktop::click(1));
        }
        expectCancelled();
    }

    void instanceWhileOpenReturnsTheOpenOverlay()
    {
        open(SelectionDesktop::bareDesktopPoint());
        drawRect(QRect(300, 450, 400, 300));
        QCOMPARE(SelectionOverlay::instance(), overlay.data());
        QVERIFY(overlay->isVisible());
        QCOMPARE(selection()->geometry(), QRect(300, 450, 400, 300));
    }

    void aClosedOverlayIsReplacedByTheNext()
    {
        open(SelectionDesktop::bareDesktopPoint());
        QPointer<SelectionOverlay> first = overlay;
        overlay->close();
        // Closing does not delete the overlay at once, so the old object still exists here.
        QVERIFY(!first.isNull());
        open(SelectionDesktop::bareDesktopPoint());
        // Holds whether the old overlay is still alive, with its own address, or already deleted,
        // when the QPointer reads null.
        QVERIFY(overlay.data() != first.data());
        // Carries out the pending deletion now; otherwise it would wait for control to return to
        // the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
    }
};

MIRELCAP_TEST_MAIN(TestSelectionOverlay)
#include "tst_selectionoverlay.moc"
