#pragma once

#include <functional>

class QProgressBar;

// Moves bar from one value to another, one step every pauseMs, so that the
// change is seen, and calls then once the last value has been shown for a
// step's time. The window keeps answering meanwhile.
void RunProgress(QProgressBar *bar, int from, int to, int pauseMs, std::function<void()> then);
