#pragma once

#include <Qt>

class QWidget;

// A small window of the recorder's own that floats above the others while
// the main window is minimised (the recording bar, the area's frame): off
// the taskbar, like a tool window, but in no window's group. A window
// manager keeps a tool window with the program's other windows (Qt names the
// program's group as its owner), and KDE's minimises it with the main
// window, or at once when that is minimised already.
class FloatingWindow
{
public:
    // Gives the window these flags, as a window of its own; makes its native
    // window, so attributes that choose its kind (translucency) go first.
    static void apply(QWidget *window, Qt::WindowFlags flags);
};
