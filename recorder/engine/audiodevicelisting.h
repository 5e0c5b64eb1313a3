#pragma once

#include "engine/capturecommand.h"

// What ffmpeg's sound-device listing says. Nothing is cached: every question
// runs ffmpeg again, so a device loaded meanwhile is seen.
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
