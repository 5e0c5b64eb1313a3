/*
 * Passes the watch's signals on as its own and creates the device listing when it is first asked
 * for.
 */
#include "engine/serversoundsources.h"

#include "engine/audiodevicelisting.h"

ServerSoundSources::ServerSoundSources(QObject *parent) : SoundSources(parent)
{
    connect(&watch, &SoundSourceWatch::sourcesListed, this, &SoundSources::sourcesListed);
    connect(&watch, &SoundSourceWatch::serverLost, this, &SoundSources::serverLost);
}

// Defined here because the header only forward-declares the type its unique_ptr deletes.
ServerSoundSources::~ServerSoundSources() = default;

void ServerSoundSources::whenListed(Handler handler)
{
    if (!listing)
        listing = std::make_unique<AudioDeviceListingAhead>();
    listing->whenListed(std::move(handler));
}
