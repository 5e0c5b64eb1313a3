#pragma once

#include "engine/ffmpegcommand.h"

#include <QRect>

class QWaterMark;

// The two command profiles: the Windows one is kept as the exact command text
// of the Windows build; the Linux one is what runs here.
enum class CaptureProfile { Windows, Linux };

// Builds the ffmpeg command of one recorded segment from the bar's options.
// The same argument list serves both profiles; only the device inputs differ.
class CaptureCommand
{
public:
    explicit CaptureCommand(CaptureProfile profile = CaptureProfile::Linux) : m_profile(profile) {}

    // 0 system sound, 1 microphone, 2 both; anything else records no sound.
    int audioType = 2;
    // 0 low, 1 recommended, 2 high; anything else counts as recommended.
    int quality = 1;
    // Empty (width or height 0 or less): the whole screen.
    QRect region;
    // As the device listing names it (the Windows listing keeps its quotes).
    QString micName;
    // Null: no watermark.
    const QWaterMark *watermark = nullptr;

    FFmpegCommand build(const QString &outputFile) const;
    // The -vf value, or empty for no watermark.
    QString watermarkFilter() const;

    // The one-line Windows command text: every argument as the Windows build writes
    // it, the output file always in double quotes.
    static QString windowsCommandLine(const FFmpegCommand &command);
    // The text as drawtext shows it literally inside text='...'.
    static QString drawtextQuoted(const QString &text);
    // Region rule of the recorder: odd sizes lose one pixel (libx264 refuses them).
    static QRect evenRegion(const QRect &region);

private:
    QStringList soundInputs(int *count) const;
    QStringList soundInput(const QString &device) const;
    QStringList videoInput() const;
    QStringList mixing(int inputs) const;

    CaptureProfile m_profile;
};
