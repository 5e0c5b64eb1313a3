#pragma once

#include "engine/recording.h"

#include <QString>
#include <QStringList>

// Drives a Recording as the bar and the hotkeys do, waiting for each step
// on the real X server, sound server and ffmpeg.
namespace RecordingDriver
{

constexpr int kSlow_ms = 60000; // generous: the machine may be busy

// Starts (when idle, with a fresh device listing) or continues (when paused)
// and waits for the first frame; false with the failure's message in *error.
bool begin(Recording &recording, QString *error);
// Pauses and waits until paused.
bool pause(Recording &recording);
// Stops and waits for the kept segments.
bool stop(Recording &recording, QStringList *segments);

} // namespace RecordingDriver
