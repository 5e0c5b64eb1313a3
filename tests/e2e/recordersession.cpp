/*
 * Starts the recorder as a child process and drives it through the X server with xdotool, without
 * calling into its code. Tests first write config.ini and set the environment, since start() hands
 * both to a new process; then find() tells the recorder's windows apart by size, and the waiting
 * methods poll it until the expected one is up. Keys, clicks and drags are static: they go to
 * whatever the display gives them to, not to a particular recorder. stop() ends the process,
 * reports how it ended and drops it, and the destructor calls it too.
 */
#include "e2e/recordersession.h"

#include "support/processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

namespace
{

// Sizes at scale 1; find() multiplies them by m_scale. Main and Notice are both 367 wide, so only
// their heights tell them apart.
constexpr QSize kMainSize(367, 323);
constexpr QSize kBarSize(216, 48);
constexpr int kNoticeWidth = 367;
constexpr int kMessageWidth = 340;

// Each channel may be off by up to 15: red 43 to 73, green 172 to 202, blue 123 to 153. That
// leaves room for smoothed edges.
bool isAccentGreen(QRgb pixel)
{
    return qAbs(qRed(pixel) - 58) < 16 && qAbs(qGreen(pixel) - 187) < 16 &&
           qAbs(qBlue(pixel) - 138) < 16;
}

} // namespace

RecorderSession::RecorderSession() = default;

RecorderSession::~RecorderSession()
{
    stop();
}

namespace
{

QString configPath()
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Mirelcap";
    // QFile does not create missing folders, so writeConfigText() needs this one to exist before
    // it opens the file.
    QDir().mkpath(folder);
    return folder + "/config.ini";
}

} // namespace

void RecorderSession::writeConfigValue(const QString &key, const QVariant &value)
{
    // The temporary QSettings writes the file as it is destroyed at the end of this statement, so
    // a recorder started next reads the value. Other keys stay as they are.
    QSettings(configPath(), QSettings::IniFormat).setValue(key, value);
}

void RecorderSession::writeConfigText(const QByteArray &text)
{
    // Replaces the whole file, including anything writeConfig() or writeConfigValue() put there
    // before.
    QFile config(configPath());
    if (config.open(QIODevice::WriteOnly | QIODevice::Truncate))
        config.write(text);
}

void RecorderSession::writeConfig(int audioType, int format, const QString &outputFolder)
{
    QSettings config(configPath(), QSettings::IniFormat);
    config.setValue("start/first", false);
    config.setValue("video/audio_type", audioType);
    config.setValue("video/video_format", format);
    config.setValue("video/output_path", outputFolder);
    config.setValue("mark/mark_type", 0);
}

void RecorderSession::setEnvironment(const QString &name, const QString &value)
{
    environmentChanges.append({name, value});
}

bool RecorderSession::start(const QStringList &arguments)
{
    process = std::make_unique<QProcess>();
    // Error output joins standard output, so output() and the log in stop() hold both in one
    // stream.
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setWorkingDirectory(workingFolder.isEmpty() ? QFileInfo(program).absolutePath()
                                                         : workingFolder);
    process->setProcessEnvironment(processEnvironment());
    process->start(program, arguments);
    // True means only that the process runs; its windows come later, so callers wait with
    // isShown().
    return process->waitForStarted(30000);
}

QProcessEnvironment RecorderSession::processEnvironment() const
{
    // The test display is an X session, whatever desktop the tests were
    // started from.
    QProcessEnvironment changed = environment;
    changed.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("x11"));
    changed.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Applied last and in order, so a test can override the X11 defaults above (XDG_SESSION_TYPE
    // as "wayland", say), and the later of two changes to one name wins. A null value removes the
    // variable; an empty but non-null one sets it to nothing.
    for (const auto &change : qAsConst(environmentChanges)) {
        if (change.second.isNull())
            changed.remove(change.first);
        else
            changed.insert(change.first, change.second);
    }
    return changed;
}

int RecorderSession::command(const QStringList &arguments, QString *errors) const
{
    QProcess command;
    command.setProcessEnvironment(processEnvironment());
    command.start(program, arguments);
    const bool ended = command.waitForFinished(60000);
    if (errors)
        *errors = QString::fromUtf8(command.readAllStandardError());
    // A crash and a run still going after 60 s both give -1.
    return ended && command.exitStatus() == QProcess::NormalExit ? command.exitCode() : -1;
}

bool RecorderSession::isRunning() const
{
    return process && process->state() == QProcess::Running;
}

qint64 RecorderSession::pid() const
{
    return process ? process->processId() : 0;
}

QString RecorderSession::output() const
{
    // peek() leaves the bytes in the buffer, so each call returns the text from its beginning and
    // stop() can still print it.
    return process ? QString::fromUtf8(process->peek(process->bytesAvailable())) : QString();
}

void RecorderSession::stop()
{
    if (!process)
        return;
    const bool wasRunning = process->state() != QProcess::NotRunning;
    if (!wasRunning)
        qInfo() << "the recorder had ended before the test stopped it";
    if (wasRunning) {
        process->terminate();
        // Ten seconds to end by itself, then it is killed. The second wait lets the exit status
        // arrive before it is printed below; it returns at once if the process has already ended.
        if (!process->waitForFinished(10000))
            process->kill();
        process->waitForFinished(10000);
    }
    // Another program ending every copy of the recorder shows up here. Its
    // own output only matters when the test failed, and would otherwise bury
    // the failure in a long log.
    qInfo().noquote() << "recorder ended:"
                      << (process->exitStatus() == QProcess::NormalExit ? "exit code" : "crash")
                      << process->exitCode();
    if (QTest::currentTestFailed())
        qInfo().noquote() << process->readAll();
    // With no process left, a second stop(), such as the destructor's after an explicit one,
    // returns at its first check.
    process.reset();
}

QList<QRect> RecorderSession::visibleWindows() const
{
    QList<QRect> windows;
    if (!isRunning())
        return windows;
    const QStringList ids = xdotoolSearch({"--onlyvisible", "--pid", QString::number(pid())})
                                .split('\n', Qt::SkipEmptyParts);
    for (const QString &id : ids) {
        QRect geometry;
        const QStringList lines =
            xdotool({"getwindowgeometry", "--shell", id}).split('\n', Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            const QString name = line.section('=', 0, 0);
            const int value = line.section('=', 1).toInt();
            // moveLeft() and moveTop() shift the rectangle without changing its size, where
            // setLeft() and setTop() would alter width and height. X=100 and WIDTH=367 give left
            // 100 and right 466.
            if (name == "X")
                geometry.moveLeft(value);
            else if (name == "Y")
                geometry.moveTop(value);
            else if (name == "WIDTH")
                geometry.setWidth(value);
            else if (name == "HEIGHT")
                geometry.setHeight(value);
        }
        // A window whose size could not be read keeps the empty default rectangle and is left out,
        // so an empty result of find() can mean "not shown".
        if (!geometry.isEmpty())
            windows.append(geometry);
    }
    return windows;
}

bool RecorderSession::isScaled(int screenPixels, int windowPixels) const
{
    // One pixel of slack for rounding: 367 at scale 1.5 is 550.5, so 550 and 551 both match.
    return qAbs(screenPixels - windowPixels * m_scale) <= 1;
}

QRect RecorderSession::find(Window window) const
{
    // The whole screen of the display the session's tools work on (xdotool
    // would give the first monitor's).
    QSize screen;
    for (const QString &line : run(QStringLiteral("xwininfo"), {"-root"}).split('\n')) {
        const QString name = line.section(':', 0, 0).trimmed();
        if (name == "Width")
            screen.setWidth(line.section(':', 1).toInt());
        else if (name == "Height")
            screen.setHeight(line.section(':', 1).toInt());
    }
    for (const QRect &geometry : visibleWindows()) {
        const QSize size = geometry.size();
        const bool match = [&] {
            switch (window) {
            case Window::Main:
                return isScaled(size.width(), kMainSize.width()) &&
                       isScaled(size.height(), kMainSize.height());
            case Window::Overlay:
                // Both sizes are in screen pixels, so no scale applies. If xwininfo gave no size,
                // screen stays invalid and matches no window.
                return size == screen;
            case Window::Bar:
                return isScaled(size.width(), kBarSize.width()) &&
                       isScaled(size.height(), kBarSize.height());
            case Window::Notice:
                return isScaled(size.width(), kNoticeWidth) && size.height() <= 38 * m_scale;
            case Window::Message:
                return isScaled(size.width(), kMessageWidth);
            }
            return false;
        }();
        if (match)
            return geometry;
    }
    return {};
}

bool RecorderSession::isCapturing() const
{
    return capturingFfmpegOf(pid()) != 0;
}

bool RecorderSession::selectArea(const QRect &area)
{
    if (!QTest::qWaitFor([&] { return isShown(Window::Overlay); }, 60000))
        return false;
    // QRect's bottomRight() is the last pixel inside, so one more is added to drag across the full
    // width and height.
    drag(area.topLeft(), area.bottomRight() + QPoint(1, 1));
    click(area.center(), 2);
    return true;
}

void RecorderSession::key(const QString &name)
{
    xdotool({"key", name});
}

void RecorderSession::click(const QPoint &point, int repeat)
{
    xdotool({"mousemove", "--sync", QString::number(point.x()), QString::number(point.y())});
    // Button 1 is the left one; 80 ms between clicks is short enough for two of them to count as a
    // double click.
    xdotool({"click", "--repeat", QString::number(repeat), "--delay", "80", "1"});
}

// Each stage must be reached within kTimeout_ms, or the result is 0. On success the recording is
// still running when this returns, so the caller can act on it or on its ffmpeg.
qint64 RecorderSession::recordAFewSeconds(const QString &outputFolder) const
{
    constexpr int kTimeout_ms = 30000;
    const auto shown = [this](Window window) {
        return QTest::qWaitFor([&] { return isShown(window); }, kTimeout_ms);
    };
    if (!shown(Window::Main))
        return 0;
    key(QStringLiteral("F6"));
    if (!shown(Window::Overlay))
        return 0;
    const QRect area(200, 200, 320, 240);
    drag(area.topLeft(), area.bottomRight() + QPoint(1, 1));
    click(area.center(), 2);
    if (!shown(Window::Bar))
        return 0;
    key(QStringLiteral("F6"));
    qint64 ffmpeg = 0;
    // The assignment inside the condition keeps the id that ended the wait, for the return value.
    if (!QTest::qWaitFor([&] { return (ffmpeg = capturingFfmpegOf(pid())) > 0; }, kTimeout_ms))
        return 0;
    // The first fragment past the file's header: a still area makes small
    // ones.
    const QDir segments(outputFolder + QStringLiteral("/TVX_TEMP"));
    const auto segmentBytes = [&segments] {
        qint64 total = 0;
        for (const QFileInfo &file : segments.entryInfoList({QStringLiteral("*.mp4")}, QDir::Files))
            total += file.size();
        return total;
    };
    if (!QTest::qWaitFor([&] { return segmentBytes() > 2 * 1024; }, kTimeout_ms))
        return 0;
    QTest::qWait(3000);
    return ffmpeg;
}

void RecorderSession::drag(const QPoint &from, const QPoint &to)
{
    xdotool({"mousemove", "--sync", QString::number(from.x()), QString::number(from.y())});
    xdotool({"mousedown", "1"});
    // A few steps, as a hand would move, so the overlay sees the drag.
    for (int step = 1; step <= 4; ++step) {
        // Multiplying before dividing makes step 4 land exactly on the end point. From (200,200)
        // to (520,440) the stops are (280,260), (360,320), (440,380) and (520,440).
        const QPoint point = from + (to - from) * step / 4;
        xdotool({"mousemove", "--sync", QString::number(point.x()), QString::number(point.y())});
    }
    xdotool({"mouseup", "1"});
}

QPoint RecorderSession::centredOnScreen(const QSize &size)
{
    const QSize screen = QGuiApplication::primaryScreen()->size();
    return QPoint((screen.width() - size.width()) / 2, (screen.height() - size.height()) / 2);
}

void RecorderSession::acceptMessage()
{
    // The OK button is the first green spot in the lower half of the dialog
    // (the title strip, green too, is at the top).
    const QRect dialog = find(Window::Message);
    if (dialog.isEmpty())
        return;
    const QImage picture =
        QGuiApplication::primaryScreen()
            ->grabWindow(0, dialog.x(), dialog.y(), dialog.width(), dialog.height())
            .toImage();
    // Rows are read from the bottom up and each from the left, so the first hit is on the button's
    // lower edge at its left end. The click goes 10 pixels right and 8 up from there, into the
    // button.
    for (int y = picture.height() - 1; y > picture.height() / 2; --y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (isAccentGreen(picture.pixel(x, y))) {
                click(dialog.topLeft() + QPoint(x + 10, y - 8));
                return;
            }
        }
    }
}

QString RecorderSession::xdotool(const QStringList &arguments)
{
    return run(QStringLiteral("xdotool"), arguments);
}

QString RecorderSession::run(const QString &program, const QStringList &arguments, int *exitCode)
{
    return toolOutput(program, arguments, exitCode);
}

QString RecorderSession::underTest()
{
    // The variable wins over the built binary whenever it is set, even to an empty string.
    return qEnvironmentVariable("MIRELCAP_UNDER_TEST", QStringLiteral(MIRELCAP_BINARY));
}
