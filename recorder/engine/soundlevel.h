#pragma once

#include "engine/capturecommand.h"

#include <QMetaType>

// How loud one sound source was over one block of its samples, in dB below
// full scale: a full-scale square wave is 0 for both, digital silence is
// kSilent_dBFS.
struct SoundLevel {
    static constexpr double kSilent_dBFS = -120.0;
    // Below this a source counts as silent: a muted or turned-down device,
    // or the wrong one, rather than a quiet room.
    static constexpr double kQuiet_dBFS = -60.0;

    SoundSource source = SoundSource::System;
    double peak_dBFS = kSilent_dBFS;
    double rms_dBFS = kSilent_dBFS;

    bool isSilent() const { return peak_dBFS < kQuiet_dBFS; }
};

Q_DECLARE_METATYPE(SoundLevel)
