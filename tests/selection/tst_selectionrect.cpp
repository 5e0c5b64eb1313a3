/*
 * Checks the selection rectangle's geometry, zones and signals, and the placement of its size
 * label and button bar. Points are given in the coordinates of an 800 x 600 parent that is made
 * anew for each row; the send helper converts them to the rectangle's own before delivering an
 * event. Ends of a rectangle are exclusive: a drag from 100 to 300 gives a width of 200 with 299
 * as the last column. Most tests are tables whose rows sit on both sides of a limit, so changing a
 * zone width, a gap or a tie rule shows up as a failed row.
 */
#include "selection/cdlgbuttonok.h"
#include "selection/selectionrect.h"
#include "selection/sizelabel.h"
#include "support/testenvironment.h"

#include <QSignalSpy>
#include <memory>

// The rectangle, its label and its bar as widgets on a plain parent, driven
// by mouse events sent straight to them (no pointer, no focus needed).
class TestSelectionRect : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> parent;

    // A shown rectangle spanning area, as after a drag on the overlay.
    SelectionRect *makeRect(const QRect &area)
    {
        // The parent owns the rectangle, so callers must not delete it.
        auto *rect = new SelectionRect(QPixmap(parent->size()), area.topLeft(), parent.get());
        // The end point is exclusive, so the last pixel inside has to be raised by one to get
        // exactly the given area back.
        rect->onMouseChange(area.right() + 1, area.bottom() + 1);
        return rect;
    }

    static void send(SelectionRect *rect, QEvent::Type type, const QPoint &parentPos,
                     Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        // Converted anew for each event, because the rectangle may have moved since the previous
        // one and the same parent point then has another local position.
        const QPoint local = rect->mapFromParent(parentPos);
        QMouseEvent event(type, local, local, rect->mapToGlobal(local), button, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(rect, &event);
    }

    // Hover at from (which picks the zone), press, drag to to, release.
    static void drag(SelectionRect *rect, const QPoint &from, const QPoint &to)
    {
        // The hover without a button must come first, as the press acts on the zone found by it.
        send(rect, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
        send(rect, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        // In a move event no button has changed, so the left one appears only among those held. In
        // the release it is the other way round.
        send(rect, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(rect, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }

private slots:
    void init()
    {
        parent = std::make_unique<QWidget>();
        parent->setGeometry(0, 0, 800, 600);
        parent->show();
        // The tests check isVisible() on children, which also needs a visible parent.
        QVERIFY(QTest::qWaitForWindowExposed(parent.get()));
    }

    // Deletes the parent together with the rectangles from makeRect(). Widgets made on a test's
    // stack are gone by then and have removed themselves from the parent.
    void cleanup() { parent.reset(); }

    void drawingOut_data()
    {
        QTest::addColumn<QPoint>("origin");
        QTest::addColumn<QPoint>("end");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("down right")
            << QPoint(100, 100) << QPoint(300, 250) << QRect(100, 100, 200, 150);
        // The origin can end up as any corner: from (300, 250) back to (100, 100) still gives left
        // 100, top 100 and 200 x 150.
        QTest::newRow("up left") << QPoint(300, 250) << QPoint(100, 100)
                                 << QRect(100, 100, 200, 150);
        QTest::newRow("up right") << QPoint(100, 250) << QPoint(300, 100)
                                  << QRect(100, 100, 200, 150);
        // Without movement the size is 0 x 0, yet the rectangle counts as visible.
        QTest::newRow("no movement") << QPoint(40, 50) << QPoint(40, 50) << QRect(40, 50, 0, 0);
        QTest::newRow("at the origin") << QPoint(0, 0) << QPoint(1, 1) << QRect(0, 0, 1, 1);
    }

    void drawingOut()
    {
        QFETCH(QPoint, origin);
        QFETCH(QPoint, end);
        QFETCH(QRect, expected);
        SelectionRect rect(QPixmap(parent->size()), origin, parent.get());
        QSignalSpy sizes(&rect, &SelectionRect::sizeChange);
        rect.onMouseChange(end.x(), end.y());
        QVERIFY(rect.isVisible());
        QCOMPARE(rect.geometry(), expected);
        // Only the last signal is compared, so earlier ones with other sizes are allowed.
        QCOMPARE(sizes.last(), QVariantList({expected.width(), expected.height()}));
    }

    void aNegativeCoordinateLeavesTheRectangleShownAndUnchanged_data()
    {
        QTest::addColumn<QPoint>("end");
        // One negative coordinate is enough for the whole point to be ignored, even if the other
        // one is valid.
        QTest::newRow("left of the desktop") << QPoint(-1, 300);
        QTest::newRow("above the desktop") << QPoint(300, -5);
    }

    void aNegativeCoordinateLeavesTheRectangleShownAndUnchanged()
    {
        QFETCH(QPoint, end);
        SelectionRect *rect = makeRect(QRect(100, 100, 50, 40));
        // Hidden first, so that being visible afterwards proves that the ignored call still shows
        // the rectangle.
        rect->hide();
        rect->onMouseChange(end.x(), end.y());
        QVERIFY(rect->isVisible());
        QCOMPARE(rect->geometry(), QRect(100, 100, 50, 40));
    }

    void zones_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<SelectionRect::Region>("region");
        QTest::addColumn<Qt::CursorShape>("cursor");
        const QRect big(100, 100, 200, 100); // last pixel (299, 199)
        // The zones are 7 pixels deep: here columns 100 to 106 and 293 to 299, rows 100 to 106 and
        // 193 to 199. Where a side and a top or bottom zone meet, the corner wins over both edges.
        QTest::newRow("top-left pixel")
            << big << QPoint(100, 100) << SelectionRect::LeftUpper << Qt::SizeFDiagCursor;
        QTest::newRow("6 px in from the top-left")
            << big << QPoint(106, 106) << SelectionRect::LeftUpper << Qt::SizeFDiagCursor;
        // Column 107 is the first one past the left zone, while row 103 is still in the upper one.
        QTest::newRow("7 px right of the left edge")
            << big << QPoint(107, 103) << SelectionRect::Upper << Qt::SizeVerCursor;
        QTest::newRow("bottom-right pixel")
            << big << QPoint(299, 199) << SelectionRect::RightLower << Qt::SizeFDiagCursor;
        QTest::newRow("bottom-left")
            << big << QPoint(102, 196) << SelectionRect::LeftLower << Qt::SizeBDiagCursor;
        QTest::newRow("top-right")
            << big << QPoint(296, 102) << SelectionRect::RightUpper << Qt::SizeBDiagCursor;
        QTest::newRow("left edge")
            << big << QPoint(104, 150) << SelectionRect::Left << Qt::SizeHorCursor;
        QTest::newRow("right edge")
            << big << QPoint(293, 150) << SelectionRect::Right << Qt::SizeHorCursor;
        QTest::newRow("top edge") << big << QPoint(200, 106) << SelectionRect::Upper
                                  << Qt::SizeVerCursor;
        QTest::newRow("bottom edge")
            << big << QPoint(200, 193) << SelectionRect::Lower << Qt::SizeVerCursor;
        QTest::newRow("middle") << big << QPoint(200, 150) << SelectionRect::None
                                << Qt::SizeAllCursor;
        QTest::newRow("just inside the zones")
            << big << QPoint(107, 107) << SelectionRect::None << Qt::SizeAllCursor;
        // 13 pixels wide: left and right zones overlap, the left one wins.
        const QRect narrow(100, 100, 13, 100); // columns 100..112
        // Columns 100 to 106 are the left zone and 106 to 112 the right one, so they share just
        // column 106.
        QTest::newRow("narrow, both side zones")
            << narrow << QPoint(106, 150) << SelectionRect::Left << Qt::SizeHorCursor;
        QTest::newRow("narrow, right zone only")
            << narrow << QPoint(112, 150) << SelectionRect::Right << Qt::SizeHorCursor;
        // When two corners claim a point, the upper left beats the upper right, and in the next
        // row the lower right beats the lower left.
        QTest::newRow("narrow, top corner zones")
            << narrow << QPoint(106, 103) << SelectionRect::LeftUpper << Qt::SizeFDiagCursor;
        QTest::newRow("narrow, bottom corner zones")
            << narrow << QPoint(106, 196) << SelectionRect::RightLower << Qt::SizeFDiagCursor;
        // 13 pixels high: the upper zone wins over the lower one.
        const QRect flat(100, 100, 200, 13); // rows 100..112
        QTest::newRow("flat, both edge zones")
            << flat << QPoint(200, 106) << SelectionRect::Upper << Qt::SizeVerCursor;
        QTest::newRow("flat, lower zone only")
            << flat << QPoint(200, 112) << SelectionRect::Lower << Qt::SizeVerCursor;
        QTest::newRow("flat, left corner zones")
            << flat << QPoint(103, 106) << SelectionRect::LeftUpper << Qt::SizeFDiagCursor;
        // Row 106 belongs to both the upper and the lower zone. On the right side the lower corner
        // wins, although on the left side and along the edges the upper zone does.
        QTest::newRow("flat, right corner zones")
            << flat << QPoint(296, 106) << SelectionRect::RightLower << Qt::SizeFDiagCursor;
    }

    void zones()
    {
        QFETCH(QRect, area);
        QFETCH(QPoint, point);
        QFETCH(SelectionRect::Region, region);
        QFETCH(Qt::CursorShape, cursor);
        SelectionRect *rect = makeRect(area);
        QCOMPARE(rect->geometry(), area);
        // Takes a point in parent coordinates and also sets the cursor, so it has to run before
        // the cursor is compared.
        QCOMPARE(rect->regionAt(point), region);
        QCOMPARE(rect->cursor().shape(), cursor);
    }

    void aHiddenRectangleHasNoZones()
    {
        SelectionRect *rect = makeRect(QRect(100, 100, 200, 100));
        // No zone uses the arrow, so finding it unchanged shows that regionAt() left the cursor
        // alone.
        rect->setCursor(Qt::ArrowCursor);
        rect->hide();
        QCOMPARE(rect->regionAt(QPoint(100, 100)), SelectionRect::None);
        QCOMPARE(rect->cursor().shape(), Qt::ArrowCursor);
    }

    void draggingMovesOrResizes_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QRect>("expected");
        // The rectangle is (100, 100, 200, 100): last pixel (299, 199).
        QTest::newRow("move") << QPoint(200, 150) << QPoint(230, 130) << QRect(130, 80, 200, 100);
        // Only y counts here: the top goes to 60 and the bottom stays at 200, giving a height of
        // 140. The edge lands on the pointer itself, so the 2 pixels between it and the grab point
        // are not kept.
        QTest::newRow("upper edge keeps the width")
            << QPoint(200, 102) << QPoint(180, 60) << QRect(100, 60, 200, 140);
        QTest::newRow("lower edge keeps the width")
            << QPoint(200, 197) << QPoint(250, 260) << QRect(100, 100, 200, 160);
        QTest::newRow("left edge keeps the height")
            << QPoint(102, 150) << QPoint(40, 170) << QRect(40, 100, 260, 100);
        QTest::newRow("right edge keeps the height")
            << QPoint(297, 150) << QPoint(350, 120) << QRect(100, 100, 250, 100);
        QTest::newRow("top-left corner")
            << QPoint(103, 104) << QPoint(90, 80) << QRect(90, 80, 210, 120);
        QTest::newRow("bottom-right corner")
            << QPoint(297, 197) << QPoint(320, 230) << QRect(100, 100, 220, 130);
        // Two sides follow the pointer and the opposite corner (300, 100) stays: 300 - 150 = 150
        // wide and 210 - 100 = 110 high.
        QTest::newRow("bottom-left corner")
            << QPoint(102, 197) << QPoint(150, 210) << QRect(150, 100, 150, 110);
        QTest::newRow("top-right corner")
            << QPoint(297, 102) << QPoint(280, 150) << QRect(100, 150, 180, 50);
        // The fixed lower edge at 200 becomes the top, and the pointer at 250 the bottom, so the
        // height is 50 and not negative.
        QTest::newRow("upper edge dragged past the lower")
            << QPoint(200, 102) << QPoint(200, 250) << QRect(100, 200, 200, 50);
    }

    void draggingMovesOrResizes()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QRect, expected);
        SelectionRect *rect = makeRect(QRect(100, 100, 200, 100));
        drag(rect, from, to);
        QCOMPARE(rect->geometry(), expected);
    }

    void geometryChangesAreSignalled()
    {
        SelectionRect *rect = makeRect(QRect(10, 20, 101, 51));
        QSignalSpy sizes(rect, &SelectionRect::sizeChange);
        QSignalSpy positions(rect, &SelectionRect::postionChange);
        rect->onMouseChange(10 + 41, 20 + 31);
        QCOMPARE(sizes.last(), QVariantList({41, 31}));
        // The rectangle is now (10, 20, 41, 31), and (30, 35) lies in its middle zone. The drag by
        // (5, 10) therefore moves it to (15, 30).
        drag(rect, QPoint(30, 35), QPoint(35, 45));
        QCOMPARE(positions.last(), QVariantList({15, 30}));
    }

    void aRightPressOnTheRectangleDoesNotReachTheParent()
    {
        SelectionRect *rect = makeRect(QRect(100, 100, 200, 100));
        const QPoint local(50, 50);
        QMouseEvent press(QEvent::MouseButtonPress, local, local, rect->mapToGlobal(local),
                          Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QCoreApplication::sendEvent(rect, &press);
        // Qt passes an ignored mouse event on to the parent widget, so acceptance is what keeps it
        // here.
        QVERIFY(press.isAccepted());
        QMouseEvent release(QEvent::MouseButtonRelease, local, local, rect->mapToGlobal(local),
                            Qt::RightButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(rect, &release);
        QVERIFY(release.isAccepted());
        QCOMPARE(rect->geometry(), QRect(100, 100, 200, 100));
    }

    void labelText()
    {
        SizeLabel label(parent.get());
        label.onSizeChange(640, 480);
        QCOMPARE(label.info(), QStringLiteral("640 x 480  双击完成"));
    }

    void labelSizeFollowsTheDesktopHeight_data()
    {
        QTest::addColumn<int>("desktopHeight");
        QTest::addColumn<QSize>("size");
        QTest::newRow("1080") << 1080 << QSize(200, 24);
        QTest::newRow("2160") << 2160 << QSize(400, 48);
        // The 200 x 24 of a 1080 high desktop is scaled by height and rounded down: 200 * 1440 /
        // 1080 = 266.67 gives 266.
        QTest::newRow("1440") << 1440 << QSize(266, 32);
        QTest::newRow("768") << 768 << QSize(142, 17);
    }

    void labelSizeFollowsTheDesktopHeight()
    {
        QFETCH(int, desktopHeight);
        QFETCH(QSize, size);
        QCOMPARE(SizeLabel::sizeFor(SizeLabel::scaleFor(desktopHeight)), size);
    }

    void labelPlacement_data()
    {
        QTest::addColumn<QPoint>("rectPos");
        QTest::addColumn<QPoint>("labelPos");
        // The test display is 1080 high: the label is 200 x 24.
        QTest::newRow("room above") << QPoint(300, 200) << QPoint(300, 175);
        // The label needs 24 rows and one free row, so a top of 25 puts it exactly at 0.
        QTest::newRow("just enough room") << QPoint(10, 25) << QPoint(10, 0);
        // Above would be 24 - 25 = -1, so the label goes to the rectangle's own top left corner
        // instead.
        QTest::newRow("one row short") << QPoint(10, 24) << QPoint(10, 24);
        QTest::newRow("top at 0") << QPoint(50, 0) << QPoint(50, 0);
        // Negative positions are raised to 0 on both axes.
        QTest::newRow("negative") << QPoint(-20, -8) << QPoint(0, 0);
    }

    void labelPlacement()
    {
        QFETCH(QPoint, rectPos);
        QFETCH(QPoint, labelPos);
        SizeLabel label(parent.get());
        // The expected positions hold only for this size, so a display of another height fails
        // here first.
        QCOMPARE(label.size(), QSize(200, 24));
        QVERIFY(label.isHidden());
        label.onPostionChange(rectPos.x(), rectPos.y());
        QVERIFY(label.isVisible());
        QCOMPARE(label.pos(), labelPos);
    }

    void barPlacement_data()
    {
        QTest::addColumn<QRect>("selection");
        QTest::addColumn<QPoint>("barPos");
        const int desktopHeight = 1080;
        // Every column has to be added before the first row.
        QTest::addColumn<int>("height");
        QTest::newRow("below") << QRect(300, 200, 400, 300) << QPoint(550, 500) << desktopHeight;
        // 1044 + 36 = 1080 just fits below the selection. One row more, as in the next case, puts
        // the bar inside at 1045 - 36 = 1009.
        QTest::newRow("last row with room below")
            << QRect(0, 0, 400, 1044) << QPoint(250, 1044) << desktopHeight;
        QTest::newRow("inside, bottom-aligned")
            << QRect(0, 0, 400, 1045) << QPoint(250, 1009) << desktopHeight;
        QTest::newRow("bottom within 36 px")
            << QRect(100, 1000, 300, 60) << QPoint(250, 1024) << desktopHeight;
        // The right edges stay aligned, 550 - 150 = 400, so the bar reaches out past the left
        // edge.
        QTest::newRow("narrower than the bar")
            << QRect(500, 100, 50, 50) << QPoint(400, 150) << desktopHeight;
        QTest::newRow("2160 high desktop") << QRect(0, 0, 400, 2100) << QPoint(250, 2100) << 2160;
    }

    void barPlacement()
    {
        QFETCH(QRect, selection);
        QFETCH(QPoint, barPos);
        QFETCH(int, height);
        // The desktop height is passed in, so the 2160 case can be checked without a display that
        // high.
        QCOMPARE(CDlgButtonOk::placeFor(selection, QSize(150, 36), height), barPos);
    }
};

MIRELCAP_TEST_MAIN(TestSelectionRect)
#include "tst_selectionrect.moc"
