#pragma once

#include "engine/outputformat.h"
#include "engine/qwatermark.h"

#include <QRect>

// The sound a recording takes. The numbers are the sound box's order and
// what config.ini stores.
enum class SoundChoice { System = 0, Microphone = 1, Both = 2, None = 3 };
// The picture's quality: frame rate and bitrates. Numbered as SoundChoice.
enum class Quality { Low = 0, Recommended = 1, High = 2 };

// Everything one recording is made with.
struct RecordingOptions {
    // Empty (width or height 0 or less): the whole screen.
    QRect region;
    SoundChoice sound = SoundChoice::Both;
    Quality quality = Quality::Recommended;
    OutputFormat format = OutputFormat::all().first();
    // The saved files go here; the segments into its TVX_TEMP.
    QString outputFolder;
    QWaterMark watermark{false};
    // What a picture watermark overlays.
    QString watermarkPicture;

    bool recordsSound() const { return sound != SoundChoice::None; }
};
