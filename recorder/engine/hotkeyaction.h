#pragma once

// What one of the three global hotkeys does, however it reached the recorder:
// an X key grab, the desktop's shortcut service or a command-line start.
// Tables of the three are written in this order.
enum class HotkeyAction { Start, Stop, Pause };
