#pragma once

// Registration of the system-sound device "virtual-audio-capturer".
bool isElevatedRelaunch();
bool registerAudioFilter(bool force);
