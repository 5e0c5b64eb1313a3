/*
 * Sets up real windows for the selection tests, an xterm and a Qt window with two native child
 * controls, and works the pointer through xdotool. start() creates the windows, drawn() is then
 * polled until they are framed and painted, the rectangle getters tell where they lie, and stop()
 * removes them. The getters for the Qt window and its controls, and drawn(), use widgets that
 * start() creates, so they may be called only between start() and stop().
 */
#include "selectiondesktop.h"

#include "support/processes.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest>

namespace
{

// xwininfo finds the xterm by this title, so no other window on the display may carry it.
const QString kXtermTitle = QStringLiteral("selection-xterm");

QString run(const QString &program, const QStringList &arguments)
{
    // A program that cannot start or runs beyond 20 seconds gives an empty string, the same as one
    // that prints nothing. Callers take that as nothing found.
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(20000))
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

QWidget *filled(QWidget *widget, QRgb colour)
{
    // A child widget does not paint its own background unless autoFillBackground is set, so the
    // palette colour alone would not show on the controls.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(colour));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
    return widget;
}

} // namespace

QString SelectionDesktop::start()
{
    for (const char *tool : {"xterm", "xdotool", "xwininfo"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return QStringLiteral("needs %1").arg(QString::fromLatin1(tool));
    }
    xterm = std::make_unique<QProcess>();
    // The size is in characters, the offset in pixels. sleep prints nothing, so the contents stay
    // still, and it ends the xterm after ten minutes if nobody stops it.
    xterm->start(QStringLiteral("xterm"),
                 {QStringLiteral("-geometry"), QStringLiteral("60x15+100+100"),
                  QStringLiteral("-title"), kXtermTitle, QStringLiteral("-e"),
                  QStringLiteral("sleep"), QStringLiteral("600")});
    if (!xterm->waitForStarted(10000))
        return QStringLiteral("xterm did not start");

    qtWindow.reset(filled(new QWidget, kWindowColour));
    qtWindow->setWindowTitle(QStringLiteral("selection-qt"));
    qtWindow->setGeometry(900, 300, 300, 200);
    // Both controls are owned by qtWindow and are deleted with it; the raw pointers are there for
    // the rectangle getters.
    control = filled(new QWidget(qtWindow.get()), kControlColour);
    control->setGeometry(50, 40, 120, 60);
    // A native control is an X window of its own, found as itself.
    control->setAttribute(Qt::WA_NativeWindow);
    hiddenControl = filled(new QWidget(qtWindow.get()), kControlColour);
    hiddenControl->setGeometry(200, 110, 60, 40);
    hiddenControl->setAttribute(Qt::WA_NativeWindow);
    qtWindow->show();
    hiddenControl->hide();
    hiddenControl->winId(); // an unmapped X window
    if (!QTest::qWaitForWindowExposed(qtWindow.get()))
        return QStringLiteral("the Qt window did not show");
    return QString();
}

void SelectionDesktop::stop()
{
    // May run more than once, as the destructor calls it again after an explicit stop.
    qtWindow.reset();
    if (xterm) {
        xterm->kill();
        xterm->waitForFinished(10000);
        xterm.reset();
    }
}

QRect SelectionDesktop::xtermRect() const
{
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-name"), kXtermTitle});
    // A label that is not found yields 0, so a missing xterm gives an empty rectangle. The match
    // is case-sensitive, which keeps "Width" from matching the "Border width" line.
    auto value = [&info](const char *label) {
        const QRegularExpression pattern(QString::fromLatin1(label) +
                                         QStringLiteral(":\\s+(-?\\d+)"));
        return pattern.match(info).captured(1).toInt();
    };
    const int border = value("Border width");
    return QRect(value("Absolute upper-left X") - border, value("Absolute upper-left Y") - border,
                 value("Width") + 2 * border, value("Height") + 2 * border);
}

QRect SelectionDesktop::qtWindowRect() const
{
    // geometry() leaves out the frame the window manager adds.
    return qtWindow->geometry();
}

QRect SelectionDesktop::controlRect() const
{
    return QRect(control->mapToGlobal(QPoint(0, 0)), control->size());
}

QRect SelectionDesktop::hiddenControlRect() const
{
    return QRect(hiddenControl->mapToGlobal(QPoint(0, 0)), hiddenControl->size());
}

bool SelectionDesktop::drawn() const
{
    // Until the window manager has framed the xterm, its place is not final.
    const QString tree = run(QStringLiteral("xwininfo"),
                             {QStringLiteral("-tree"), QStringLiteral("-name"), kXtermTitle});
    // A window manager frames a window by giving it a new parent. While the parent is still the
    // root window, or xwininfo finds no such window, the answer is not yet.
    if (!tree.contains(QStringLiteral("Parent window id")) ||
        QRegularExpression(QStringLiteral("Parent window id: \\S+ \\(the root window\\)"))
            .match(tree)
            .hasMatch())
        return false;
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    // Ten pixels in from the corner is clear of the control, which starts at (50, 40).
    const QPoint windowPoint = qtWindowRect().topLeft() + QPoint(10, 10);
    return screen.pixel(windowPoint) == kWindowColour &&
           screen.pixel(controlRect().center()) == kControlColour;
}

bool SelectionDesktop::xdotool(const QStringList &arguments)
{
    // Starts at -1 so that success is reported only if the call has set it to 0.
    int exitCode = -1;
    toolOutput(QStringLiteral("xdotool"), arguments, &exitCode);
    return exitCode == 0;
}

bool SelectionDesktop::pointerTo(const QPoint &point)
{
    if (!xdotool(
            {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())}))
        return false;
    return QTest::qWaitFor([&point] { return QCursor::pos() == point; }, 10000);
}

bool SelectionDesktop::click(int button, int repeat)
{
    // At 80 ms apart, two clicks are close enough to count as a double click.
    return xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(repeat),
                    QStringLiteral("--delay"), QStringLiteral("80"), QString::number(button)});
}

bool SelectionDesktop::drag(const QPoint &from, const QPoint &to)
{
    // The stop halfway gives the receiver a move with the button held before the final position.
    // If the pointer does not reach the start, no button is pressed.
    const QPoint middle = (from + to) / 2;
    return pointerTo(from) &&
           xdotool({QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
                    QString::number(middle.x()), QString::number(middle.y()),
                    QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y()),
                    QStringLiteral("mouseup"), QStringLiteral("1")});
}
