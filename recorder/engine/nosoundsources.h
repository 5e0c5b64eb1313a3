#pragma once

#include "engine/audiodevicelisting.h"
#include "engine/soundsources.h"

// No sound server at all: the listing is empty at once and no source ever
// comes or goes. For recordings that take no sound, tests among them.
class NoSoundSources : public SoundSources
{
    Q_OBJECT
public:
    using SoundSources::SoundSources;

    void whenListed(Handler handler) override { handler(AudioDeviceListing(QString())); }
    void follow() override {}
    void stopFollowing() override {}
    void check() override {}
};
