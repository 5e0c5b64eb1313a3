/*
 * Feeds SharedMonitor::find() made-up screen lists, shared sizes and pointer positions, and
 * compares the name, geometry and guessed flag it returns. No real screen is read, so the results
 * do not depend on the machine.
 */
#include "platform/sharedmonitor.h"

#include <QtTest>

// QTest keeps column values in a QVariant, which needs the list type declared to Qt's type system.
Q_DECLARE_METATYPE(QList<SharedMonitor::Screen>)

// A monitor the desktop shares without saying where it sits is found among
// the screens by its size; where that does not tell, the pointer's screen is
// taken and the match says so.
class TestSharedMonitor : public QObject
{
    Q_OBJECT

private slots:
    void find_data()
    {
        using Screens = QList<SharedMonitor::Screen>;
        // left covers x 0 to 1919, and right and twin both begin at 1920. twin has left's size,
        // which makes the size ambiguous when both are listed.
        const SharedMonitor::Screen left{"left", QRect(0, 0, 1920, 1080)};
        const SharedMonitor::Screen right{"right", QRect(1920, 0, 1280, 1024)};
        const SharedMonitor::Screen twin{"twin", QRect(1920, 0, 1920, 1080)};
        const SharedMonitor::Screen above{"above", QRect(-200, -1440, 2560, 1440)};
        QTest::addColumn<Screens>("screens");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QString>("found");
        QTest::addColumn<bool>("guessed");
        // The pointer is on left, yet 1280x1024 fits right alone: a unique size outweighs the
        // pointer.
        QTest::newRow("the second of two, not the corner")
            << Screens{left, right} << QSize(1280, 1024) << QPoint(10, 10) << "right" << false;
        QTest::newRow("the first of two")
            << Screens{left, right} << QSize(1920, 1080) << QPoint(2000, 10) << "left" << false;
        QTest::newRow("one above, at negative coordinates")
            << Screens{left, above} << QSize(2560, 1440) << QPoint(10, 10) << "above" << false;
        // Both screens fit, and x 2500 lies within twin's 1920 to 3839.
        QTest::newRow("two of one size: the pointer's")
            << Screens{left, twin} << QSize(1920, 1080) << QPoint(2500, 500) << "twin" << true;
        QTest::newRow("two of one size, the pointer on neither: the first")
            << Screens{left, twin, right} << QSize(1920, 1080) << QPoint(-50, -50) << "left"
            << true;
        // 800x600 fits neither screen, and (2000, 100) lies on right.
        QTest::newRow("no screen of that size: the pointer's")
            << Screens{left, right} << QSize(800, 600) << QPoint(2000, 100) << "right" << true;
        QTest::newRow("one screen")
            << Screens{left} << QSize(1920, 1080) << QPoint(5, 5) << "left" << false;
    }

    void find()
    {
        QFETCH(QList<SharedMonitor::Screen>, screens);
        QFETCH(QSize, size);
        QFETCH(QPoint, pointer);
        QFETCH(QString, found);
        QFETCH(bool, guessed);
        const SharedMonitor::Match match = SharedMonitor::find(size, screens, pointer);
        QCOMPARE(match.name, found);
        // Looks up the expected geometry by name. Each row's expected name is in its list, so the
        // iterator can be dereferenced.
        const auto screen = std::find_if(screens.cbegin(), screens.cend(),
                                         [&](const auto &each) { return each.name == found; });
        QCOMPARE(match.geometry, screen->geometry);
        QCOMPARE(match.guessed, guessed);
    }

    // Without screens to look at, the monitor stays at the corner.
    void noScreens()
    {
        const SharedMonitor::Match match = SharedMonitor::find(QSize(1280, 720), {}, QPoint());
        QCOMPARE(match.geometry, QRect(0, 0, 1280, 720));
        QVERIFY(match.guessed);
    }
};

// Rectangles and points need no display, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestSharedMonitor)
#include "tst_sharedmonitor.moc"
