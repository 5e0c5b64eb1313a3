/*
 * Tracks whether the system-sound device has been seen and reports when a chosen sound lacks it.
 * The start-up check and later listings share one checking flag, so they do not overlap. Once the
 * device is seen, later choices need no further listing.
 */
#include "windows/systemsoundcheck.h"

#include "engine/audiodevicelisting.h"
#include "platform/soundserver.h"
#include "windows/audiofilter.h"

#include <QDebug>
#include <QTimer>
#include <QWidget>
#include <utility>

namespace
{

bool needsDevice(SoundChoice sound)
{
    return sound == SoundChoice::System || sound == SoundChoice::Both;
}

} // namespace

SystemSoundCheck::SystemSoundCheck(QWidget *window, SoundChoice sound)
    : QObject(window), window(window), chosen(sound)
{
}

SystemSoundCheck::~SystemSoundCheck() = default;

void SystemSoundCheck::start()
{
    checking = true;
    AudioFilterCheck *check = checkAudioFilter(window, chosen);
    connect(check, &AudioFilterCheck::finished, this, [this, check](bool found) {
        check->deleteLater();
        onStartChecked(found);
    });
}

void SystemSoundCheck::onStartChecked(bool found)
{
    // Cleared before the signal and the postponed check, as checkChosen would otherwise only
    // postpone itself again.
    checking = false;
    seen = found;
    emit startChecked();
    // A system-sound choice made meanwhile is checked now: the start-up
    // check may just have registered the device.
    if (std::exchange(checkWhenChecked, false))
        checkChosen();
}

void SystemSoundCheck::soundChosen(SoundChoice sound)
{
    chosen = sound;
    checkChosen();
}

void SystemSoundCheck::checkChosen()
{
    if (seen || !needsDevice(chosen))
        return;
    // System chosen during the start-up check waits here; if that check finds nothing,
    // onStartChecked calls back and a listing decides whether missing() is emitted.
    if (checking) {
        checkWhenChecked = true;
        return;
    }
    checking = true;
    // The one before has answered; it goes once its own signal has returned.
    if (listing)
        QTimer::singleShot(0, [done = listing.release()] { delete done; });
    listing = std::make_unique<AudioDeviceListingAhead>();
    listing->whenListed([this](const AudioDeviceListing &listed) {
        checking = false;
        checkWhenChecked = false; // this listing answers for it
        // When the device is absent this stays false, so the next choice that needs it asks again.
        seen = listed.hasSystemSound();
        if (!seen)
            emit missing();
    });
}

void SystemSoundCheck::repair()
{
    // The outcome is only logged: seen is left as it was and no signal follows.
    SoundServer::loadSystemSoundSourceAside(true, this, [](bool loaded) {
        if (!loaded)
            qWarning("The system-sound device could not be registered afresh");
    });
}
