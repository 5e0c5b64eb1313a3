#pragma once

#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

// The real desktop the selection tests work on: an xterm and a small Qt
// window with a native child control, and the pointer driven by xdotool.
class SelectionDesktop
{
public:
    static constexpr QRgb kWindowColour = 0xffc83c3c;
    static constexpr QRgb kControlColour = 0xff3c50c8;

    ~SelectionDesktop() { stop(); }

    // Empty when the desktop is ready, else why not.
    QString start();
    void stop();

    // The xterm's rectangle as the X server reports it.
    QRect xtermRect() const;
    QRect qtWindowRect() const;
    QRect controlRect() const;
    // Where a native control lies that exists but is not shown.
    QRect hiddenControlRect() const;
    // A point on the bare desktop, under no window.
    static QPoint bareDesktopPoint() { return QPoint(1700, 950); }

    // True once the windows show their contents on the screen, so a picture
    // of the desktop taken now holds them.
    bool drawn() const;

    static bool xdotool(const QStringList &arguments);
    // Moves the pointer and waits until the X server reports it there.
    static bool pointerTo(const QPoint &point);
    static bool click(int button, int repeat = 1);
    // Press at from, move through the middle to to, release.
    static bool drag(const QPoint &from, const QPoint &to);

private:
    std::unique_ptr<QProcess> xterm;
    std::unique_ptr<QWidget> qtWindow;
    QWidget *control = nullptr;
    QWidget *hiddenControl = nullptr;
};
