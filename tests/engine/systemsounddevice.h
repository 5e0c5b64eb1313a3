#pragma once

#include <QString>

// The system-sound device "virtual-audio-capturer" in the test sound server:
// a remap of the default sink's monitor, loaded and unloaded with pactl.
// Tests that use it take the "soundserver" lock.
class SystemSoundDevice
{
public:
    SystemSoundDevice() = default;
    SystemSoundDevice(const SystemSoundDevice &) = delete;
    SystemSoundDevice &operator=(const SystemSoundDevice &) = delete;
    // Unloads what this object loaded.
    ~SystemSoundDevice();

    // Makes sure the device is listed; false with a reason when it cannot be.
    bool load(QString *error);
    // Removes every copy of the device, whoever loaded it.
    static bool removeAll(QString *error);

private:
    QString m_module;
};
