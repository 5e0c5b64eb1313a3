#pragma once

#include "engine/soundsources.h"
#include "platform/soundsourcewatch.h"

#include <memory>

class AudioDeviceListingAhead;

// The sound server's sources: ffmpeg's device listing, run beside the event
// loop, and the server's own word of changes.
class ServerSoundSources : public SoundSources
{
    Q_OBJECT
public:
    explicit ServerSoundSources(QObject *parent = nullptr);
    ~ServerSoundSources() override;

    void whenListed(Handler handler) override;
    void follow() override { watch.start(); }
    void stopFollowing() override { watch.stop(); }
    void check() override { watch.check(); }

private:
    std::unique_ptr<AudioDeviceListingAhead> listing;
    SoundSourceWatch watch;
};
