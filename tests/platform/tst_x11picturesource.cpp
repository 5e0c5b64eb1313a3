/*
 * Runs X11PictureSource against two Xvfb servers, one of them without shared memory, and compares
 * its frames with what was drawn. TestDisplay draws coloured windows and moves the pointer over
 * its own connection, and waits for the server after each change. The source delivers into a
 * FrameLog, which the cases poll while the event loop runs, then check pixels, frame counts or
 * times. Cases put their patches and pointer in place before opening the source, because the first
 * frame is the reference for what follows.
 */
#include "platform/x11picturesource.h"
#include "platform/xcbsupport.h"
#include "support/testenvironment.h"

#include <QProcess>
#include <algorithm>
#include <cmath>
#include <mutex>

namespace
{

// The frames a source delivered, each with the time it arrived.
class FrameLog : public PictureSink
{
public:
    void deliver(const PictureFrame &frame) override
    {
        // Read before taking the lock, so that waiting for a reader does not count as delivery
        // time.
        const qint64 arrived_us = PictureFrame::now_us();
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_frames.append(frame);
        // Both lists grow under one lock, so an index means the same frame in each.
        m_arrivals_us.append(arrived_us);
    }
    void lose(PictureLoss) override {} // the X server and the area stay
    int count() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames.size();
    }
    // Copies the entry under the lock, since a delivery may move the list's storage. An index out
    // of range gives a default-made frame.
    PictureFrame frame(int index) const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames.value(index);
    }
    qint64 arrival_us(int index) const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_arrivals_us.value(index);
    }

private:
    // Mutable so that the const readers can lock it too.
    mutable std::mutex m_mutex;
    QVector<PictureFrame> m_frames;
    QVector<qint64> m_arrivals_us;
};

struct Yuv {
    int y, u, v;
};

// BT.601 with limited range: what ffmpeg makes of RGB for yuv420p.
Yuv expectedYuv(QRgb rgb)
{
    // Black gives luma 16 and white 235. For 0xd02030, that is 208, 32, 48, the result is
    // 90/109/204.
    const double r = qRed(rgb), g = qGreen(rgb), b = qBlue(rgb);
    return {int(std::lround(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255)),
            int(std::lround(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255)),
            int(std::lround(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255))};
}

// at: in the frame's own pixels.
Yuv yuvAt(const PictureFrame &frame, const QPoint &at)
{
    // Read as unsigned bytes: where char is signed, a level above 127 would come out negative.
    const auto *y = reinterpret_cast<const uchar *>(frame.pixels.constData());
    // The full-size Y plane is followed by U and V at half the width and height, so both sides
    // must be even. At 640x360, U starts at byte 230400 and V at 288000.
    const uchar *u = y + frame.width * frame.height;
    const uchar *v = u + (frame.width / 2) * (frame.height / 2);
    // One chroma sample serves a 2x2 block: in a frame 640 wide, pixel (101, 51) uses sample 25 *
    // 320 + 50 = 8050.
    const int chroma = (at.y() / 2) * (frame.width / 2) + at.x() / 2;
    return {y[at.y() * frame.width + at.x()], u[chroma], v[chroma]};
}

// Rounding in the conversion moves a level or two.
bool closeTo(const Yuv &actual, const Yuv &expected)
{
    return std::abs(actual.y - expected.y) <= 2 && std::abs(actual.u - expected.u) <= 2 &&
           std::abs(actual.v - expected.v) <= 2;
}

QByteArray describe(const Yuv &value)
{
    return QByteArray::number(value.y) + '/' + QByteArray::number(value.u) + '/' +
           QByteArray::number(value.v);
}

// Luma pixels of b that differ from a's inside box, or outside it when
// outside is set (both frames the same size).
int lumaDifferences(const PictureFrame &a, const PictureFrame &b, const QRect &box, bool outside)
{
    // The pixels begin with the luma plane, so y * width + x never reaches the chroma. Comparing
    // contains() with outside picks the pixels in the box when outside is false and the others
    // when it is true.
    int differences = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (box.contains(x, y) != outside &&
                a.pixels[y * a.width + x] != b.pixels[y * b.width + x])
                ++differences;
    return differences;
}

// A display the test draws on over a connection of its own: windows of one
// colour each, placed exactly where asked (override-redirect, so no window
// manager moves or frames them), and the pointer. Closing the connection
// removes the windows.
class TestDisplay
{
public:
    // An empty name becomes null, which makes xcb use DISPLAY. m_screen points into data that the
    // connection owns, so m_connection has to be declared, and thus initialised, first.
    explicit TestDisplay(const QByteArray &name = QByteArray())
        : m_connection(xcb_connect(name.isEmpty() ? nullptr : name.constData(), nullptr)),
          m_screen(xcb_setup_roots_iterator(xcb_get_setup(m_connection.get())).data)
    {
    }
    QSize size() const { return QSize(m_screen->width_in_pixels, m_screen->height_in_pixels); }

    xcb_window_t addPatch(const QRect &rect, QRgb colour)
    {
        const xcb_window_t window = xcb_generate_id(m_connection.get());
        // xcb reads the values in the order of the mask's bits, background before
        // override-redirect, whatever order the mask is written in. Masking drops the alpha byte
        // of the QRgb.
        const uint32_t values[] = {colour & 0xffffff, 1};
        xcb_create_window(m_connection.get(), XCB_COPY_FROM_PARENT, window, m_screen->root,
                          int16_t(rect.x()), int16_t(rect.y()), uint16_t(rect.width()),
                          uint16_t(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          m_screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                          values);
        xcb_map_window(m_connection.get(), window);
        // After this the patch is on the screen, so a source opened next finds it in its first
        // picture.
        sync();
        return window;
    }
    void recolour(xcb_window_t patch, QRgb colour)
    {
        const uint32_t pixel = colour & 0xffffff;
        xcb_change_window_attributes(m_connection.get(), patch, XCB_CW_BACK_PIXEL, &pixel);
        // A new background is not painted by itself; clearing the window paints it. Width and
        // height 0 mean up to the window's far edges.
        xcb_clear_area(m_connection.get(), 0, patch, 0, 0, 0, 0);
        sync();
    }
    void movePointer(const QPoint &to)
    {
        // With no source window the pointer moves wherever it was, and the target counts from the
        // root window's corner.
        xcb_warp_pointer(m_connection.get(), XCB_NONE, m_screen->root, 0, 0, 0, 0, int16_t(to.x()),
                         int16_t(to.y()));
        sync();
    }

private:
    // Returns once the server has done everything asked so far.
    void sync()
    {
        // The server handles a connection's requests in order, so this reply proves that the
        // earlier ones are done. The reply is allocated by xcb and freed by the caller.
        free(xcb_get_input_focus_reply(m_connection.get(), xcb_get_input_focus(m_connection.get()),
                                       nullptr));
    }

    XcbConnection m_connection;
    const xcb_screen_t *m_screen;
};

// In the order top left, top right, bottom left, bottom right. Their lumas are 90, 131, 78 and
// 222, further apart than the tolerance of 2, so a sample from the wrong quadrant is noticed.
const QRgb quadrantColours[4] = {0xd02030, 0x30c040, 0x2040e0, 0xf0f0f0};
const qint64 second_us = 1000000;

} // namespace

class TestX11PictureSource : public QObject
{
    Q_OBJECT

    // X servers of our own, one without MIT-SHM for the GetImage way: no
    // other test's windows draw on them. Like a desktop's they keep running
    // when their last client leaves, rather than start afresh under the next
    // test's windows.
    QProcess m_sharedServer;
    QProcess m_plainServer;
    QByteArray m_sharedDisplay;
    QByteArray m_plainDisplay;
    // Set in initTestCase(), which QTest runs before the data functions that place areas by it.
    QSize m_mainSize;

    QByteArray displayName(bool sharedMemory) const
    {
        return sharedMemory ? m_sharedDisplay : m_plainDisplay;
    }

    // Returns the display's name, such as ":7", or an empty array when the server does not start
    // or report in time.
    static QByteArray startServer(QProcess &server, const QStringList &options)
    {
        // With -displayfd the server picks a free number itself and writes it to standard output
        // once it accepts clients. That avoids clashes with running displays and tells when to go
        // on.
        server.start(QStringLiteral("Xvfb"),
                     QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"),
                                 QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                 QStringLiteral("-noreset")}
                         << options);
        if (!server.waitForStarted(10000) ||
            !QTest::qWaitFor([&] { return server.canReadLine(); }, 20000))
            return QByteArray();
        return ':' + server.readLine().trimmed();
    }

private slots:
    void initTestCase()
    {
        m_sharedDisplay =
            startServer(m_sharedServer, {QStringLiteral("-screen"), QStringLiteral("0"),
                                         QStringLiteral("1920x1080x24")});
        // "-extension MIT-SHM" switches the extension off, which forces the source to its other
        // way of taking pictures.
        m_plainDisplay =
            startServer(m_plainServer, {QStringLiteral("-extension"), QStringLiteral("MIT-SHM"),
                                        QStringLiteral("-screen"), QStringLiteral("0"),
                                        QStringLiteral("640x480x24")});
        // A failure here makes QTest skip the cases, none of which could run without its server.
        QVERIFY(!m_sharedDisplay.isEmpty() && !m_plainDisplay.isEmpty());
        m_mainSize = TestDisplay(m_sharedDisplay).size();
    }

    void cleanupTestCase()
    {
        for (QProcess *server : {&m_sharedServer, &m_plainServer}) {
            server->terminate();
            QVERIFY(server->waitForFinished(10000));
        }
    }

    void framesShowTheScreen_data()
    {
        QTest::addColumn<bool>("sharedMemory");
        QTest::addColumn<QRect>("area");
        // Four windows of quadrantColours in a square, placed in a block.
        QTest::addColumn<QRect>("block");
        // What the frames should show, in screen pixels.
        QTest::addColumn<QRect>("shown");
        // The rows place areas from the real screen size. An empty area stands for the whole
        // screen.
        const int w = m_mainSize.width(), h = m_mainSize.height();
        QTest::newRow("whole screen")
            << true << QRect() << QRect(201, 99, 400, 300) << QRect(0, 0, w, h);
        // The odd corner shows that the chroma blocks are counted from the area's corner and not
        // from the screen's.
        QTest::newRow("area at an odd offset")
            << true << QRect(301, 157, 640, 360) << QRect(335, 173, 300, 200)
            << QRect(301, 157, 640, 360);
        QTest::newRow("area at the right and bottom edges")
            << true << QRect(w - 480, h - 270, 480, 270) << QRect(w - 300, h - 200, 300, 200)
            << QRect(w - 480, h - 270, 480, 270);
        // From x 1699 and y 949 a 1920x1080 screen has 221x131 pixels left. The halved chroma
        // planes need even sides, so 220x130 is expected.
        QTest::newRow("area reaching past the screen, cut to an even size")
            << true << QRect(w - 221, h - 131, 400, 300) << QRect(w - 171, h - 101, 170, 100)
            << QRect(w - 221, h - 131, 220, 130);
        QTest::newRow("without shared memory, whole screen")
            << false << QRect() << QRect(101, 51, 200, 150) << QRect(0, 0, 640, 480);
        QTest::newRow("without shared memory, area at an offset")
            << false << QRect(99, 37, 320, 240) << QRect(131, 61, 100, 80)
            << QRect(99, 37, 320, 240);
    }
    void framesShowTheScreen()
    {
        QFETCH(bool, sharedMemory);
        QFETCH(QRect, area);
        QFETCH(QRect, block);
        QFETCH(QRect, shown);
        TestDisplay display(displayName(sharedMemory));
        const QSize half = block.size() / 2;
        QRect quadrants[4];
        for (int i = 0; i < 4; ++i) {
            // i % 2 is the column and i / 2 the row. For the block at (201, 99) sized 400x300,
            // quadrant 2 starts at (201, 249).
            quadrants[i] =
                QRect(block.topLeft() + QPoint(i % 2 * half.width(), i / 2 * half.height()), half);
            display.addPatch(quadrants[i], quadrantColours[i]);
        }
        // The pointer is drawn into frames, so it waits in the top right corner, away from the
        // sampled points.
        display.movePointer(QPoint(display.size().width() - 1, 0));

        X11PictureSource source(displayName(sharedMemory));
        FrameLog log;
        QString error;
        // Has to be announced before open() logs it. QTest also fails the case if the message
        // never comes, which proves that the fallback was taken.
        if (!sharedMemory)
            QTest::ignoreMessage(QtInfoMsg, "X11 picture source: no shared memory with the X "
                                            "server, taking pictures with GetImage");
        QVERIFY2(source.open(area, 10, &log, &error), qPrintable(error));
        QCOMPARE(source.description(), sharedMemory
                                           ? QStringLiteral("X11, shared memory")
                                           : QStringLiteral("X11, GetImage (no shared memory)"));
        QTRY_VERIFY_WITH_TIMEOUT(log.count() >= 1, 10000);
        const PictureFrame frame = log.frame(0);
        QCOMPARE(QSize(frame.width, frame.height), shown.size());
        QCOMPARE(frame.pixels.size(), PictureFrame::byteCount(frame.width, frame.height));

        const QPoint origin = shown.topLeft();
        for (int i = 0; i < 4; ++i) {
            // The middle of a quadrant is far from other colours, so its chroma sample is not a
            // mixture.
            const Yuv actual = yuvAt(frame, quadrants[i].center() - origin);
            QVERIFY2(closeTo(actual, expectedYuv(quadrantColours[i])),
                     describe(actual) + " at quadrant " + QByteArray::number(i) + ", not " +
                         describe(expectedYuv(quadrantColours[i])));
        }
        // Where one colour meets the next, to the pixel: the offset is honoured.
        const QPoint meeting = quadrants[3].topLeft() - origin;
        // Two neighbouring pixels across the vertical border, then two across the horizontal one.
        // In the odd-offset row the colours meet at (184, 116), so (183, 66) must be quadrant 0
        // and (184, 66) quadrant 1. Luma alone is compared, because a chroma sample may straddle
        // the border.
        const struct {
            QPoint at;
            int quadrant;
        } lumaSamples[] = {{meeting - QPoint(1, half.height() / 2), 0},
                           {meeting - QPoint(0, half.height() / 2), 1},
                           {meeting - QPoint(half.width() / 2, 1), 0},
                           {meeting - QPoint(half.width() / 2, 0), 2}};
        for (const auto &sample : lumaSamples) {
            const int actual = yuvAt(frame, sample.at).y;
            const int expected = expectedYuv(quadrantColours[sample.quadrant]).y;
            QVERIFY2(std::abs(actual - expected) <= 2,
                     qPrintable(QStringLiteral("luma %1 at %2,%3, not %4")
                                    .arg(actual)
                                    .arg(sample.at.x())
                                    .arg(sample.at.y())
                                    .arg(expected)));
        }
    }

    void onlyDrawingInTheAreaDelivers_data()
    {
        QTest::addColumn<bool>("sharedMemory");
        QTest::addColumn<QRect>("area");
        // A window that changes colour once the first frame is in; none when empty.
        QTest::addColumn<QRect>("drawn");
        QTest::addColumn<bool>("delivered");
        const QRect area(400, 300, 640, 480);
        QTest::newRow("a still screen") << true << area << QRect() << false;
        QTest::newRow("drawn inside") << true << area << QRect(500, 400, 100, 80) << true;
        QTest::newRow("drawn outside") << true << area << QRect(1200, 100, 100, 80) << false;
        // The window and the area share 50x50 pixels, from (400, 300) to (449, 349).
        QTest::newRow("drawn across the edge") << true << area << QRect(350, 250, 100, 100) << true;
        // The area's last column is 1039, so this window touches it without sharing a pixel.
        QTest::newRow("drawn right beside the edge")
            << true << area << QRect(1040, 300, 50, 50) << false;
        const QRect small(100, 80, 320, 240);
        QTest::newRow("without shared memory, drawn inside")
            << false << small << QRect(150, 100, 60, 40) << true;
        QTest::newRow("without shared memory, drawn outside")
            << false << small << QRect(500, 380, 60, 40) << false;
    }
    void onlyDrawingInTheAreaDelivers()
    {
        QFETCH(bool, sharedMemory);
        QFETCH(QRect, area);
        QFETCH(QRect, drawn);
        QFETCH(bool, delivered);
        TestDisplay display(displayName(sharedMemory));
        // The corner lies outside both areas, so the pointer cannot cause a frame or hide the
        // patch.
        display.movePointer(QPoint(0, 0));
        const xcb_window_t patch = drawn.isEmpty() ? XCB_NONE : display.addPatch(drawn, 0x102030);

        X11PictureSource source(displayName(sharedMemory));
        FrameLog log;
        QString error;
        if (!sharedMemory)
            QTest::ignoreMessage(QtInfoMsg, QRegularExpression("no shared memory"));
        QVERIFY2(source.open(area, 10, &log, &error), qPrintable(error));
        QTRY_COMPARE_WITH_TIMEOUT(log.count(), 1, 10000);
        // About ten ticks pass at 10 frames a second, so a source that delivered without a change
        // would show up here.
        QTest::qWait(1000);
        QCOMPARE(log.count(), 1);
        // This constructor copies the bytes. A plain copy of the array could share its buffer with
        // the frame and change along with it.
        const QByteArray firstPixels(log.frame(0).pixels.constData(), log.frame(0).pixels.size());

        if (patch != XCB_NONE)
            display.recolour(patch, 0xe0c020);
        if (!delivered) {
            QTest::qWait(1000);
            QCOMPARE(log.count(), 1);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(log.count() >= 2, 5000);
        // Samples the middle of the visible part, counted from the area's corner. For the window
        // across the edge that is (424, 324) - (400, 300) = (24, 24).
        const Yuv actual = yuvAt(log.frame(1), (drawn & area).center() - area.topLeft());
        QVERIFY2(closeTo(actual, expectedYuv(0xe0c020)), describe(actual));
        // Frame 0 must still hold its old bytes after frame 1 came: the source may not reuse a
        // buffer it has handed out.
        QVERIFY2(log.frame(0).pixels == firstPixels, "a delivered frame was written over");
    }

    void thePointerIsDrawnWhereItIs()
    {
        TestDisplay display(m_sharedDisplay);
        const QRect area(400, 300, 320, 240);
        // The grey reaches 20 pixels beyond the area on each side, so differences from the clean
        // frame come from the pointer alone.
        display.addPatch(area.adjusted(-20, -20, 20, 20), 0x808080);
        display.movePointer(QPoint(100, 100));
        X11PictureSource source(m_sharedDisplay);
        FrameLog log;
        QString error;
        QVERIFY2(source.open(area, 10, &log, &error), qPrintable(error));
        QTRY_COMPARE_WITH_TIMEOUT(log.count(), 1, 10000);
        const PictureFrame clean = log.frame(0);

        // Each step: where the pointer goes, and whether it shows in the area.
        const struct {
            QPoint to;
            bool inside;
            // False for the last step: the pointer moves from one place outside the area to
            // another, so nothing in the area changes.
            bool newFrame;
        } steps[] = {{{500, 380}, true, true},
                     {{620, 470}, true, true},
                     {{100, 100}, false, true},
                     {{150, 120}, false, false}};
        for (const auto &step : steps) {
            const int before = log.count();
            display.movePointer(step.to);
            if (!step.newFrame) {
                QTest::qWait(1000);
                QCOMPARE(log.count(), before);
                continue;
            }
            // Exactly one more frame is expected, and its index is the count from before the move.
            QTRY_COMPARE_WITH_TIMEOUT(log.count(), before + 1, 5000);
            const PictureFrame frame = log.frame(before);
            // Pointer images are at most 64 pixels wide around their hot spot.
            const QRect around(step.to - area.topLeft() - QPoint(64, 64), QSize(128, 128));
            // Catches a pointer left behind at its old place. After the second step the box starts
            // at (156, 106), so the earlier position (100, 80) lies outside it. When the pointer
            // has left the area the box lies outside the frame, and this compares the whole
            // picture.
            QCOMPARE(lumaDifferences(clean, frame, around, true), 0);
            if (step.inside)
                QVERIFY(lumaDifferences(clean, frame, around, false) > 10);
            else
                QCOMPARE(lumaDifferences(clean, frame, around, false), 0);
        }
    }

    void timesAreTheTicksOnTheRecordingClock()
    {
        TestDisplay display(m_sharedDisplay);
        display.movePointer(QPoint(0, 0));
        const xcb_window_t patch = display.addPatch(QRect(250, 250, 50, 50), 0x000000);
        // Repaints the patch every 15 ms, well within the 50 ms between ticks, so there is
        // something new to deliver at each tick. The timer fires while qWait() runs the event
        // loop.
        QTimer redraw;
        QRgb colour = 0;
        connect(&redraw, &QTimer::timeout, this, [&] {
            colour ^= 0xffffff;
            display.recolour(patch, colour);
        });
        redraw.start(15);

        X11PictureSource source(m_sharedDisplay);
        FrameLog log;
        QString error;
        const double frameRate = 20;
        const qint64 interval_us = qint64(second_us / frameRate);
        QVERIFY2(source.open(QRect(200, 200, 200, 200), frameRate, &log, &error),
                 qPrintable(error));
        const qint64 aligned_us = PictureFrame::now_us();
        // Not a multiple of the 50000 µs interval: the ticks must shift to 23457 µs past
        // aligned_us, so a source that ignored the call would hardly match by chance.
        const qint64 moment_us = aligned_us + 123457;
        source.alignTicks(moment_us);
        QTest::qWait(2000);
        source.close();
        const int frames = log.count();
        // Six intervals long; a frame arriving now would mean that close() had left the source
        // running.
        QTest::qWait(300);
        QCOMPARE(log.count(), frames);

        QVector<qint64> offsets_us;
        for (int i = 0; i < frames; ++i) {
            const qint64 taken_us = log.frame(i).capturedAt_us;
            if (i > 0)
                QVERIFY(taken_us > log.frame(i - 1).capturedAt_us);
            // Negative or large values would show that capturedAt_us comes from another clock than
            // now_us().
            const qint64 late_us = log.arrival_us(i) - taken_us;
            QVERIFY2(late_us >= 0 && late_us < second_us, qPrintable(QString::number(late_us)));
            // Frames up to one interval after the call may still follow the old ticks, so they are
            // left out of the offsets.
            if (taken_us < aligned_us + interval_us)
                continue;
            // % keeps the sign in C++, so frames from before moment_us need the second step. One
            // taken 73460 µs after aligned_us gives -49997, then 3: it is 3 µs after its tick. A
            // frame 10 µs early would count as 49990.
            offsets_us.append(((taken_us - moment_us) % interval_us + interval_us) % interval_us);
        }
        // Two seconds hold about 40 ticks; five leave room for a slow machine and keep the median
        // below meaningful.
        QVERIFY2(offsets_us.size() >= 5, qPrintable(QString::number(offsets_us.size())));
        // How far after its tick a frame was taken. A busy machine wakes the
        // thread late now and then; the typical frame is right on its tick.
        std::sort(offsets_us.begin(), offsets_us.end());
        // The median ignores a few late frames; it must stay under a tenth of the interval.
        QVERIFY2(offsets_us[offsets_us.size() / 2] < 5000,
                 qPrintable(QString::number(offsets_us[offsets_us.size() / 2])));
    }

    void openFailsWithTheReason_data()
    {
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QRect>("area");
        QTest::newRow("no X server there") << QByteArray(":4999") << QRect();
        QTest::newRow("area off the screen") << QByteArray() << QRect(5000, 5000, 100, 100);
    }
    void openFailsWithTheReason()
    {
        QFETCH(QByteArray, display);
        QFETCH(QRect, area);
        X11PictureSource source(display);
        FrameLog log;
        QString error;
        QVERIFY(!source.open(area, 10, &log, &error));
        QVERIFY(!error.isEmpty());
        // Three ticks' time at 10 frames a second, in which a failed open() must deliver nothing.
        QTest::qWait(300);
        QCOMPARE(log.count(), 0);
    }
};

MIRELCAP_TEST_MAIN(TestX11PictureSource)
#include "tst_x11picturesource.moc"
