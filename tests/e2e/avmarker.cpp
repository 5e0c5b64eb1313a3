// Markers for measuring sound against picture: a black window that turns
// white for a moment while a beep sounds at the same moment on the default
// sink and, when the sound server has one, at a pitch of its own on
// "microphone_feed" (the sink behind the test microphone). Each "beep" line
// on standard input makes one marker a quarter of a second later. Once the
// streams play it prints "ready X Y WIDTH HEIGHT STREAMS": the window's place
// and size, and 2 when the microphone hears the beeps too. After each flash
// it prints "flashed LATE": how many ms after its beep the white reached the
// X server (a loaded machine keeps this process waiting; the beeps are not).
#include "e2e/beepstream.h"
#include "e2e/markerwindow.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <list>
#include <unistd.h>

namespace
{

constexpr int kLead_ms = 250;

} // namespace

int main(int argc, char *argv[])
{
    // The window's place is what the test frames, and only an X11 window
    // chooses its own place; on a Wayland desktop with Qt's Wayland plugin
    // the desktop would put it elsewhere.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    std::list<BeepStream> streams;
    streams.emplace_back(QString());
    if (!streams.back().isOpen()) {
        std::fprintf(stderr, "no default sink: %s\n", qPrintable(streams.back().error()));
        return 1;
    }
    streams.emplace_back(QStringLiteral("microphone_feed"), BeepStream::kMicrophonePitch_hz);
    if (!streams.back().isOpen())
        streams.pop_back();

    MarkerWindow window;
    window.setGeometry(100, 100, 640, 480);
    window.show();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char line[64];
        const ssize_t size = read(STDIN_FILENO, line, sizeof line);
        if (size <= 0) {
            app.quit();
            return;
        }
        for (ssize_t i = 0; i + 3 < size; ++i) {
            if (qstrncmp(line + i, "beep", 4) != 0)
                continue;
            const auto moment = BeepStream::Clock::now() + std::chrono::milliseconds(kLead_ms);
            for (BeepStream &stream : streams)
                stream.beepAt(moment);
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                moment - BeepStream::Clock::now());
            QTimer::singleShot(int(wait.count()), Qt::PreciseTimer, &window, [&window, moment] {
                window.flash();
                const std::chrono::duration<double, std::milli> late =
                    BeepStream::Clock::now() - moment;
                std::printf("flashed %.1f\n", late.count());
                std::fflush(stdout);
            });
        }
    });

    QTimer::singleShot(500, &window, [&] {
        const QRect place(window.mapToGlobal(QPoint(0, 0)), window.size());
        std::printf("ready %d %d %d %d %d\n", place.x(), place.y(), place.width(), place.height(),
                    int(streams.size()));
        std::fflush(stdout);
    });
    return app.exec();
}
