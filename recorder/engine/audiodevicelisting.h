#pragma once

#include "engine/capturecommand.h"

#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QProcess;

// What ffmpeg's sound-device listing says. Each run asks ffmpeg anew, so a
// device loaded meanwhile is seen.
class AudioDeviceListing
{
public:
    explicit AudioDeviceListing(const QString &text,
                                CaptureProfile profile = CaptureProfile::Linux);

    // Runs the listing of the running profile (blocks up to a minute).
    static AudioDeviceListing run();
    static FFmpegCommand command(CaptureProfile profile);

    const QString &text() const { return m_text; }
    // False when ffmpeg gave nothing or no sound server answered.
    bool answered() const;
    bool hasSystemSound() const;
    // The first real microphone, or empty when there is none.
    QString microphone() const;

private:
    QStringList pulseSources() const;
    QString dshowMicrophone() const;

    QString m_text;
    CaptureProfile m_profile;
};

// A listing started ahead of need: the recording bar lists when it opens, so
// its start click does not wait for ffmpeg, and nothing waits on the GUI
// thread for a sound server that does not answer. An older result is not
// trusted (a device may have come or gone): then the listing runs again.
class AudioDeviceListingAhead
{
public:
    static constexpr int kFresh_ms = 20000;
    using Handler = std::function<void(const AudioDeviceListing &)>;

    AudioDeviceListingAhead();
    ~AudioDeviceListingAhead();

    // The handler gets the listing: at once when a fresh one is in, else
    // when the run ends or is given up (as a listing run by itself would
    // be). It must not delete this listing.
    void whenListed(Handler handler);

private:
    void startRun();
    void onEnded(QProcess *run);

    std::unique_ptr<QProcess> m_run;
    std::optional<QString> m_listed; // what the run said, once it ended
    QElapsedTimer m_age;
    std::vector<Handler> m_waiting;
};
