#pragma once

// What kind of desktop session the recorder was started in.
namespace DisplaySession
{

// A Wayland session: the recorder runs through the X server the compositor
// provides (XWayland), which holds only the windows of X11 programs.
bool isWayland();

// A GNOME desktop (Ubuntu's included), whose settings daemon runs the
// custom keyboard shortcuts.
bool isGnome();

// A KDE Plasma desktop.
bool isKde();

} // namespace DisplaySession
