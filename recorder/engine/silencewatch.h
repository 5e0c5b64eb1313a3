#pragma once

#include "engine/recordingreport.h"
#include "engine/soundlevel.h"

#include <QList>
#include <map>

// Tells when a chosen sound source stays silent while recording, on the
// recorded time (pauses do not count): silent through the first seconds, or
// for a long stretch later. The system sound is silent whenever nothing
// plays, which is no fault: it is told once, gently, at the start, and not
// at all when the microphone is recorded and heard.
class SilenceWatch
{
public:
    static constexpr qint64 kAtStart_us = 5000000;
    static constexpr qint64 kLater_us = 30000000;

    // A new recording of these sources.
    void start(const QList<SoundSource> &sources);
    // A block of the source's sound at recorded time at_us.
    QList<RecordingNotice> heard(const SoundLevel &level, qint64 at_us);
    // What has become due by recorded time now_us; a source not delivering
    // at all is as silent as one delivering zeros.
    QList<RecordingNotice> check(qint64 now_us);
    // The source went (told otherwise) or came back at at_us.
    void sourceLost(SoundSource source);
    void sourceBack(SoundSource source, qint64 at_us);

private:
    struct Watched {
        bool present = true;
        bool heardOnce = false;
        qint64 lastHeard_us = 0;
        bool told = false; // its silence is told and not yet over
    };
    std::map<SoundSource, Watched> m_sources;
    bool m_startChecked = false;
};
