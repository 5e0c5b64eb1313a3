#pragma once

class QString;
class QWidget;

// Getting the system-sound device "virtual-audio-capturer" registered with
// the sound server.

// True when this process was started as the registering relaunch: the first
// argument after the program is exactly "runas".
bool isElevatedRelaunch();

// Starts the recorder's own executable with "runas" and waits for it to end;
// true when it could be started.
bool relaunchElevated();

// Registers the device; true when the sound server now offers it. Forced (the
// repair offer), an existing registration is replaced by a fresh one.
bool registerAudioFilter(bool forceExternal);

// A start-up step of the main window: on a first start, or when the device
// is missing, tells the user and relaunches the recorder to register it.
// Returns true when the device was seen in the listing (the main window's
// system-sound-seen flag); a registration made here still returns false.
// A missing sound server is told only when the chosen sound (an index of the
// main window's sound choice) needs it.
bool checkAudioFilter(QWidget *parent, int audioType = 1);

// The executable relaunchElevated() starts; the recorder's own by default.
void setRelaunchProgram(const QString &program);
