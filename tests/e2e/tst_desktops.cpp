#include "../engine/mediaprobe.h"
#include "e2e/nesteddesktop.h"
#include "e2e/recordersession.h"
#include "platform/soundserver.h"
#include "support/processes.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QtMath>

Q_DECLARE_METATYPE(QList<QRect>)

namespace
{

// Sets environment variables for the tools and programs the test starts,
// and puts the old values back.
class EnvironmentOverride
{
public:
    ~EnvironmentOverride()
    {
        for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
            if (it.value().isNull())
                qunsetenv(it.key());
            else
                qputenv(it.key(), it.value());
        }
    }
    void set(const char *name, const QString &value)
    {
        if (!saved.contains(name))
            saved.insert(name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
        qputenv(name, value.toUtf8());
    }

private:
    QHash<QByteArray, QByteArray> saved;
};

} // namespace

// The recorder on the desktops people have: Qt scaling the desktop by 1, 1.5
// and 2, two monitors side by side and one placed lower, each a desktop of
// its own under openbox. An area is dragged (or a window picked) over a
// known picture, and a frame of the saved video is compared with the screen
// there.
class TestDesktops : public QObject
{
    Q_OBJECT

    using Window = RecorderSession::Window;
    // Short enough that a row that fails lets the next ones run.
    static constexpr int kTimeout_ms = 20000;
    static constexpr int kBlock = 10;
    // How far around the expected place a recorded frame is looked for.
    static constexpr int kSearch = 6;

    // Blocks of random grey levels: any shift of the picture shows.
    static QImage testPattern(const QSize &size)
    {
        QImage picture(size, QImage::Format_RGB32);
        QPainter painter(&picture);
        quint32 seed = 20261213;
        for (int y = 0; y < size.height(); y += kBlock) {
            for (int x = 0; x < size.width(); x += kBlock) {
                seed = seed * 1664525u + 1013904223u;
                const int grey = int(seed >> 24);
                painter.fillRect(x, y, kBlock, kBlock, QColor(grey, grey, grey));
            }
        }
        return picture;
    }

    // Root mean square difference (0 to 1) of a grey frame and the grey
    // screen with the frame's corner at `at`.
    static double difference(const QByteArray &frame, const QSize &frameSize,
                             const QByteArray &screen, const QSize &screenSize, const QPoint &at)
    {
        double sum = 0;
        qint64 count = 0;
        for (int y = 0; y < frameSize.height(); y += 2) {
            const int sy = at.y() + y;
            if (sy < 0 || sy >= screenSize.height())
                continue;
            for (int x = 0; x < frameSize.width(); x += 2) {
                const int sx = at.x() + x;
                if (sx < 0 || sx >= screenSize.width())
                    continue;
                const int d = quint8(frame[y * frameSize.width() + x]) -
                              quint8(screen[sy * screenSize.width() + sx]);
                sum += d * d;
                ++count;
            }
        }
        return count ? qSqrt(sum / count) / 255 : 1;
    }

    // The place near `expected` where the frame matches the screen best.
    static QPoint bestFit(const QByteArray &frame, const QSize &frameSize, const QByteArray &screen,
                          const QSize &screenSize, const QPoint &expected, double *best)
    {
        QPoint place = expected;
        *best = 2;
        for (int dy = -kSearch; dy <= kSearch; ++dy) {
            for (int dx = -kSearch; dx <= kSearch; ++dx) {
                const QPoint at = expected + QPoint(dx, dy);
                const double d = difference(frame, frameSize, screen, screenSize, at);
                if (d < *best) {
                    *best = d;
                    place = at;
                }
            }
        }
        return place;
    }

    // What the segment files of the running recording hold so far.
    static QRect monitorOf(const QList<QRect> &monitors, const QSize &screen, const QRect &area)
    {
        QRect best(QPoint(0, 0), screen);
        qint64 bestArea = -1;
        for (const QRect &monitor : monitors) {
            const QRect common = monitor & area;
            if (qint64(common.width()) * common.height() > bestArea) {
                bestArea = qint64(common.width()) * common.height();
                best = monitor;
            }
        }
        return best;
    }

    // The X window of a program as the X server has it (xdotool would add
    // the window manager's frame once more).
    static QRect windowOf(qint64 pid)
    {
        const QString id = xdotoolSearch({"--sync", "--onlyvisible", "--pid", QString::number(pid)})
                               .section('\n', 0, 0);
        QRect geometry;
        for (const QString &line : RecorderSession::run("xwininfo", {"-id", id}).split('\n')) {
            const QString name = line.section(':', 0, 0).trimmed();
            const int value = line.section(':', 1).toInt();
            if (name == "Absolute upper-left X")
                geometry.moveLeft(value);
            else if (name == "Absolute upper-left Y")
                geometry.moveTop(value);
            else if (name == "Width")
                geometry.setWidth(value);
            else if (name == "Height")
                geometry.setHeight(value);
        }
        return geometry;
    }

private slots:
    void initTestCase()
    {
        for (const char *tool : {"Xvfb", "openbox", "xrandr", "xprop", "xterm", "xdotool",
                                 "display", "ffprobe", "pactl"}) {
            if (QStandardPaths::findExecutable(tool).isEmpty())
                QSKIP(qPrintable(QStringLiteral("needs %1").arg(tool)));
        }
        // A returning user: the system-sound device is there, no first-start
        // question comes up.
        QVERIFY(SoundServer::loadSystemSoundSource(true));
    }

    void recordsTheFramedArea_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QList<QRect>>("monitors");
        QTest::addColumn<QString>("scaling");
        QTest::addColumn<QString>("factor");
        // A dragged area, or (when empty) the window placed at windowAt.
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("windowAt");
        QTest::addColumn<QStringList>("serverOptions");

        const QSize single(1920, 1080);
        const QList<QRect> none;
        QTest::newRow("scale 1") << single << none << "QT_SCALE_FACTOR"
                                 << "1" << QRect(400, 300, 600, 400) << QPoint() << QStringList();
        // Corners a logical pixel (1.5 of the screen's) can reach exactly.
        QTest::newRow("scale 1.5")
            << single << none << "QT_SCALE_FACTOR"
            << "1.5" << QRect(402, 300, 600, 402) << QPoint() << QStringList();
        QTest::newRow("scale 2") << single << none << "QT_SCALE_FACTOR"
                                 << "2" << QRect(400, 300, 600, 400) << QPoint() << QStringList();
        QTest::newRow("scale 2, window picked")
            << single << none << "QT_SCALE_FACTOR"
            << "2" << QRect() << QPoint(500, 300) << QStringList();
        QTest::newRow("screen factor 2")
            << single << none << "QT_SCREEN_SCALE_FACTORS"
            << "2" << QRect(400, 300, 600, 400) << QPoint() << QStringList();

        // A remote display shares no memory with the recorder.
        QTest::newRow("no shared memory")
            << single << none << "QT_SCALE_FACTOR"
            << "1" << QRect(400, 300, 600, 400) << QPoint() << QStringList{"-extension", "MIT-SHM"};

        const QList<QRect> sideBySide{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)};
        QTest::newRow("two monitors, on the right one")
            << QSize(3840, 1080) << sideBySide << "QT_SCALE_FACTOR"
            << "1" << QRect(2400, 300, 600, 400) << QPoint() << QStringList();
        QTest::newRow("two monitors, across the edge")
            << QSize(3840, 1080) << sideBySide << "QT_SCALE_FACTOR"
            << "1" << QRect(1600, 300, 600, 400) << QPoint() << QStringList();

        const QList<QRect> lower{QRect(0, 0, 1920, 1080), QRect(1920, 540, 1920, 1080)};
        QTest::newRow("right monitor lower")
            << QSize(3840, 1620) << lower << "QT_SCALE_FACTOR"
            << "1" << QRect(2400, 1100, 600, 300) << QPoint() << QStringList();
        QTest::newRow("right monitor lower, window picked")
            << QSize(3840, 1620) << lower << "QT_SCALE_FACTOR"
            << "1" << QRect() << QPoint(2400, 900) << QStringList();
    }

    void recordsTheFramedArea()
    {
        QFETCH(QSize, screen);
        QFETCH(QList<QRect>, monitors);
        QFETCH(QString, scaling);
        QFETCH(QString, factor);
        QFETCH(QRect, area);
        QFETCH(QPoint, windowAt);
        QFETCH(QStringList, serverOptions);

        NestedDesktop desktop;
        const QString failed = desktop.start(screen, monitors, serverOptions);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QVERIFY(desktop.setBackground(testPattern(screen)));
        EnvironmentOverride environment;
        environment.set("DISPLAY", desktop.display());

        // A window with text in it, to be picked.
        QProcess window;
        if (area.isEmpty()) {
            window.start("xterm",
                         {"-geometry",
                          QStringLiteral("60x15+%1+%2").arg(windowAt.x()).arg(windowAt.y()), "-e",
                          "sh", "-c", "ls -l /usr/bin | head -20; sleep 600"});
            QVERIFY(window.waitForStarted());
            area = windowOf(window.processId());
            QVERIFY(!area.isEmpty());
            QTest::qWait(1000);
        }

        // The desktop as it will be recorded, before the recorder's frame
        // around the area is up: a screen dump shows that frame's own
        // contents where the screen shows what lies under it.
        RecorderSession::xdotool({"mousemove", "--sync", "5", "5"});
        const QByteArray screenPicture = desktop.greyScreen();
        QVERIFY(!screenPicture.isEmpty());

        QTemporaryDir output;
        RecorderSession recorder;
        recorder.setEnvironment(scaling, factor);
        recorder.setScale(factor.toDouble());
        RecorderSession::writeConfig(1, 0, output.path());
        QVERIFY(recorder.start());
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isShown(Window::Main), kTimeout_ms);

        // The frozen desktop covers every monitor.
        RecorderSession::key("F6");
        QTRY_COMPARE_WITH_TIMEOUT(recorder.find(Window::Overlay), QRect(QPoint(0, 0), screen),
                                  kTimeout_ms);
        if (window.processId() != 0)
            RecorderSession::click(area.center());
        else
            RecorderSession::drag(area.topLeft(), area.bottomRight() + QPoint(1, 1));
        // Elsewhere inside: xdotool waits long for a move to where the
        // pointer already is.
        RecorderSession::click(area.center() + QPoint(1, 1), 2);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isShown(Window::Bar), kTimeout_ms);

        // The bar under the area, on the monitor that holds it.
        const QRect monitor = monitorOf(monitors, screen, area);
        const QRect bar = recorder.find(Window::Bar);
        QVERIFY2(monitor.contains(bar),
                 qPrintable(QStringLiteral("bar at %1,%2").arg(bar.x()).arg(bar.y())));
        QVERIFY2(qAbs(bar.top() - (area.bottom() + 1)) <= 2 || bar.bottom() == monitor.bottom(),
                 qPrintable(QStringLiteral("bar at %1,%2 under %3,%4 %5x%6")
                                .arg(bar.x())
                                .arg(bar.y())
                                .arg(area.x())
                                .arg(area.y())
                                .arg(area.width())
                                .arg(area.height())));

        // Out of the picture: the pointer is recorded.
        RecorderSession::xdotool({"mousemove", "--sync", "5", "5"});
        QTest::qWait(500);
        RecorderSession::key("F6");
        // The picture is taken from the key on, however long the encoder
        // takes to start.
        QTest::qWait(1500);
        RecorderSession::key("F7");

        // The window comes back on that monitor, whole.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isShown(Window::Main) && recorder.isShown(Window::Notice),
                                 kTimeout_ms);
        QTRY_VERIFY_WITH_TIMEOUT(monitor.contains(recorder.find(Window::Main)), kTimeout_ms);
        QVERIFY(monitor.contains(recorder.find(Window::Notice)));

        const QStringList saved = QDir(output.path()).entryList({"*.mp4"}, QDir::Files);
        QCOMPARE(saved.size(), 1);
        const QString video = output.filePath(saved.first());
        const MediaInfo info = probeMedia(video);
        QVERIFY2(info.error.isEmpty(), qPrintable(info.error));
        const QSize recorded(info.first("video").width, info.first("video").height);
        // Odd sizes lose a pixel: the video codec refuses them.
        QCOMPARE(recorded, QSize(area.width() & ~1, area.height() & ~1));
        const QByteArray frame =
            greyFrame(video, info.duration_s / 2, recorded.width(), recorded.height());
        QVERIFY2(!frame.isEmpty(),
                 qPrintable(QStringLiteral("no frame in %1 s of video").arg(info.duration_s)));
        double mismatch = 0;
        const QPoint found =
            bestFit(frame, recorded, screenPicture, screen, area.topLeft(), &mismatch);
        qInfo("recorded %dx%d at %d,%d, differing by %.3f", recorded.width(), recorded.height(),
              found.x(), found.y(), mismatch);
        QCOMPARE(found, area.topLeft());
        QVERIFY2(mismatch < 0.05, qPrintable(QString::number(mismatch)));
        window.kill();
        window.waitForFinished();
    }
};

MIRELCAP_TEST_MAIN(TestDesktops)
#include "tst_desktops.moc"
