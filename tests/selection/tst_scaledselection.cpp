#include "overlaytest.h"
#include "support/testenvironment.h"

#include <QScreen>

// The selection on a desktop that Qt scales by 2, driven by the real pointer
// in the screen's own pixels: what is framed is reported, labelled and
// shown undimmed in those pixels.
class TestScaledSelection : public OverlayTest
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
        const QString missing = startDesktop();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
    }

    void cleanupTestCase() { desktop.stop(); }

    void cleanup() { closeOverlay(); }

    void aDraggedAreaIsTheScreensPixels()
    {
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        open(SelectionDesktop::bareDesktopPoint());
        QCOMPARE(overlay->geometry().size() * 2, screen.size());

        // Over the xterm's lower right corner, so any shift shows.
        const QRect area(300, 200, 400, 300);
        QVERIFY(SelectionDesktop::drag(area.topLeft(), area.bottomRight() + QPoint(1, 1)));
        QTRY_VERIFY(buttonBar()->isVisible());
        QCOMPARE(selection()->geometry(), QRect(150, 100, 200, 150));

        QVERIFY2(sizeLabel()->info().startsWith(QStringLiteral("400 x 300 ")),
                 qPrintable(sizeLabel()->info()));
        QVERIFY(sizeLabel()->fontMetrics().horizontalAdvance(sizeLabel()->info()) <
                sizeLabel()->width());

        // Inside its outline the rectangle shows exactly those pixels.
        const QImage preview = selection()->grab().toImage();
        QCOMPARE(preview.size(), area.size());
        const QRect inside = QRect(QPoint(0, 0), area.size()).adjusted(8, 8, -8, -8);
        int differing = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                differing += preview.pixel(x, y) != screen.pixel(area.x() + x, area.y() + y);
        QCOMPARE(differing, 0);

        QVERIFY(SelectionDesktop::pointerTo(area.center()));
        QVERIFY(SelectionDesktop::click(1, 2));
        QTRY_COMPARE(closed->count(), 1);
        QCOMPARE(closed->takeFirst().at(0).toRect(), area);
    }

    void aPickedWindowIsItsOwnRectangle()
    {
        // The xterm lies at pixels that Qt's coordinates, at half the
        // resolution, may not reach.
        const QRect xterm = desktop.xtermRect();
        open(xterm.center());
        QTRY_VERIFY(!overlay->windowRect().isEmpty());
        QVERIFY(SelectionDesktop::click(1));
        QTRY_VERIFY(buttonBar()->isVisible());
        QVERIFY(SelectionDesktop::pointerTo(buttonCentre("btn_ok") * 2));
        QVERIFY(SelectionDesktop::click(1));
        QTRY_COMPARE(closed->count(), 1);
        QCOMPARE(closed->takeFirst().at(0).toRect(), xterm);
    }
};

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestScaledSelection test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scaledselection.moc"
