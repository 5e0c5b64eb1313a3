#pragma once

#include "engine/recordingoptions.h"
#include "platform/childprocess.h"

#include <QObject>
#include <memory>

class AudioDeviceListing;
class AudioDeviceListingAhead;
class QWidget;

// Getting the system-sound device "virtual-audio-capturer" registered with
// the sound server.

// True when this process was started as the registering relaunch: the first
// argument after the program is exactly "runas".
bool isElevatedRelaunch();

// Registers the device; true when the sound server now offers it. Forced (the
// repair offer), an existing registration is replaced by a fresh one.
bool registerAudioFilter(bool forceExternal);

// A start-up step of the main window, beside its event loop: on a first
// start, or when the device is missing, relaunches the recorder to register
// it (a failure is told). finished(seen) says whether the device was seen in
// the listing (the main window's system-sound-seen flag); a registration made
// here still gives false. A missing sound server is told only when the chosen
// sound needs it.
class AudioFilterCheck : public QObject
{
    Q_OBJECT
public:
    AudioFilterCheck(QWidget *window, SoundChoice sound);
    ~AudioFilterCheck() override;
    void start();

signals:
    void finished(bool seen);

private:
    void onListed(const AudioDeviceListing &listing);
    void relaunchElevated();
    void tell(const QString &text);

    QWidget *window;
    SoundChoice sound;
    std::unique_ptr<AudioDeviceListingAhead> listing;
    ChildProcess child;
    bool relaunchFailed = false;
};

// Starts the check for window, which owns it.
AudioFilterCheck *checkAudioFilter(QWidget *window, SoundChoice sound);

// The executable the registering relaunch starts; the recorder's own by default.
void setRelaunchProgram(const QString &program);
