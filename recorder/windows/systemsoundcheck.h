#pragma once

#include "engine/recordingoptions.h"

#include <QObject>
#include <memory>

class AudioDeviceListingAhead;
class QWidget;

// Whether the sound server offers the system-sound device, asked beside the
// event loop (a server may not answer): at start, where a first start also
// registers it; again when a sound needing it is chosen while it was not
// seen; and registered afresh when the user accepts the repair.
class SystemSoundCheck : public QObject
{
    Q_OBJECT
public:
    // For window, which owns this check.
    SystemSoundCheck(QWidget *window, SoundChoice sound);
    ~SystemSoundCheck() override;

    // The start-up check.
    void start();

    // A sound was chosen: one that needs the device is checked, once at a
    // time, unless the device was seen.
    void soundChosen(SoundChoice sound);
    // Replaces the device's registration by a fresh one.
    void repair();

signals:
    // The start-up check is over; it may just have made the device.
    void startChecked();
    // A chosen sound needs the device and the server does not offer it.
    void missing();

private:
    void onStartChecked(bool seen);

    void checkChosen();

    QWidget *window;
    SoundChoice chosen;
    bool seen = false;
    bool checking = false;
    // A system-sound choice was made while a check ran.
    bool checkWhenChecked = false;
    std::unique_ptr<AudioDeviceListingAhead> listing;
};
