#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class AudioDeviceListing;

// What a recording asks of the sound server besides its ffmpeg runs: the
// device listing, and word whenever a source comes or goes. The server's own
// is ServerSoundSources; NoSoundSources does nothing.
class SoundSources : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const AudioDeviceListing &)>;
    using QObject::QObject;

    // The handler gets the listing once it is in, at once when a fresh one
    // is; it must not delete this object.
    virtual void whenListed(Handler handler) = 0;
    // Lists the sources now and again after every change, until stopped.
    virtual void follow() = 0;
    virtual void stopFollowing() = 0;
    // Asks the server now whether it is there and what it offers: a sound
    // run ended by itself.
    virtual void check() = 0;

signals:
    // The names of all sources, after each change; the first after
    // serverLost() says the server is back.
    void sourcesListed(const QStringList &names);
    // The sound server went (it ended, or stopped answering) while followed.
    void serverLost();
};
