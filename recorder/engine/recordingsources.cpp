// The sound sources a recording follows: which of the chosen ones the sound
// server has now, the notices when they go and come back, and the segments
// that change with them.
#include "engine/recording.h"

#include "engine/audiodevicelisting.h"
#include "engine/segmentcapture.h"
#include "platform/soundserver.h"

#include <QDebug>
#include <utility>

// The checks go from the widest cause to the narrowest, and the first that applies is returned. On
// success this also stores the microphone's name, which chosenCommand() passes on, so it has to
// run before a command is built from that name.
Recording::Failure Recording::soundProblem(const AudioDeviceListing &listing)
{
    if (!options.recordsSound())
        return Failure::None;
    if (listing.text().isEmpty())
        return Failure::ListingFailed;
    if (!listing.answered())
        return Failure::NoSoundServer;
    if (options.sound != SoundChoice::Microphone && !listing.hasSystemSound())
        return Failure::SystemSoundMissing;
    // A listing without a microphone is no failure here; a name learnt earlier then stays.
    const QString microphone = listing.microphone();
    if (!microphone.isEmpty())
        micName = microphone;
    return Failure::None;
}

void Recording::setSoundSources(std::unique_ptr<SoundSources> sources)
{
    if (m_state != State::Idle)
        return;
    // Must not be null: followSources() and stopWatching() call through it unchecked.
    sounds = std::move(sources);
    connect(sounds.get(), &SoundSources::sourcesListed, this, &Recording::onSourcesListed);
    connect(sounds.get(), &SoundSources::serverLost, this, &Recording::onServerLost);
}

void Recording::followSources()
{
    if (recordsSound())
        sounds->follow();
}

// Works out anew which chosen sources are gone and tells only the differences from before, so the
// same listing twice gives no second notice.
void Recording::onSourcesListed(const QStringList &names)
{
    if (m_state == State::Finished || m_state == State::Failed)
        return;
    // Reads and clears the flag in one step: the first listing after a loss is what counts as the
    // server's return.
    const bool back = std::exchange(serverLost, false);
    const CaptureCommand command = chosenCommand();
    const QString systemSound = command.deviceOf(SoundSource::System);
    // While the server is away lostSources holds every chosen source, and comparing with that
    // would announce them all as back. With only the microphone lost beforehand and both sources
    // listed now, just the microphone is told as back.
    const QList<SoundSource> lostBefore = back ? lostBeforeServer : lostSources;
    if (back) {
        failedSources.clear();
        if (m_state != State::Idle) {
            RecordingNotice notice;
            notice.kind = RecordingNotice::Kind::ServerBack;
            notice.at_us = recorded_us();
            tell(notice);
        }
        if (command.soundSources().contains(SoundSource::System) && !names.contains(systemSound))
            reloadSystemSound();
    }
    lostSources.clear();
    for (SoundSource source : command.soundSources())
        if (!names.contains(command.deviceOf(source)) || failedSources.contains(source))
            lostSources << source;
    // Loaded again, it comes back as it was before the server went.
    const bool systemQuiet = reloadingSystemSound;
    // The flag was copied first, so the listing that brings the source back is still kept quiet.
    if (reloadingSystemSound && !lostSources.contains(SoundSource::System))
        reloadingSystemSound = false;
    for (SoundSource source : command.soundSources()) {
        const bool lost = lostSources.contains(source);
        if (lost == lostBefore.contains(source) || (source == SoundSource::System && systemQuiet))
            continue;
        RecordingNotice notice;
        notice.kind = lost ? RecordingNotice::Kind::SourceLost : RecordingNotice::Kind::SourceBack;
        notice.at_us = recorded_us();
        notice.source = source;
        notice.device = command.deviceOf(source);
        tell(notice);
    }
    // Comes after lostSources is complete, since segmentCommand() reads it.
    applySources();
}

void Recording::onServerLost()
{
    // A second loss in a row must stop here: it would overwrite lostBeforeServer with the full
    // list set below.
    if (serverLost || m_state == State::Finished || m_state == State::Failed)
        return;
    serverLost = true;
    lostBeforeServer = lostSources;
    lostSources = chosenCommand().soundSources();
    if (m_state != State::Idle) {
        RecordingNotice notice;
        notice.kind = RecordingNotice::Kind::ServerLost;
        notice.at_us = recorded_us();
        tell(notice);
    }
    applySources();
}

void Recording::applySources()
{
    const CaptureCommand command = segmentCommand();
    // While starting, pausing or stopping, no branch applies and the runs are left as they are.
    if (m_state == State::Recording && !current->recordsSoundOf(command)) {
        switchSegment();
    } else if ((m_state == State::Paused || m_state == State::Idle) && standby &&
               !standby->recordsSoundOf(command)) {
        dropStandby();
        startStandby();
    } else if (m_state == State::Paused && !standby) {
        startStandby(); // the server is back
    }
}

void Recording::reloadSystemSound()
{
    // One load at a time; the flag also mutes the system sound's notices in onSourcesListed().
    if (reloadingSystemSound)
        return;
    reloadingSystemSound = true;
    // pactl may take long on a server that is still coming up: beside the
    // event loop. Its new source is told by the server's own events.
    SoundServer::loadSystemSoundSourceAside(false, this, [this](bool loaded) {
        // After a successful load the flag stays set until a listing shows the source. After a
        // failed one the loss, muted so far, is told below.
        if (loaded || !reloadingSystemSound)
            return;
        qWarning("The system-sound source could not be loaded again");
        reloadingSystemSound = false;
        if (m_state == State::Finished || m_state == State::Failed || m_state == State::Idle)
            return;
        RecordingNotice notice;
        notice.kind = RecordingNotice::Kind::SourceLost;
        notice.at_us = recorded_us();
        notice.source = SoundSource::System;
        notice.device = chosenCommand().deviceOf(SoundSource::System);
        tell(notice);
    });
}

CaptureCommand Recording::chosenCommand() const
{
    CaptureCommand command;
    command.region = options.region;
    command.quality = options.quality;
    command.micName = micName;
    // A pointer into this object's options, not a copy: the command must not be used after the
    // Recording is gone.
    command.watermark = &options.watermark;
    command.watermarkPicture = options.watermarkPicture;
    command.sound = options.sound;
    return command;
}

CaptureCommand Recording::segmentCommand() const
{
    CaptureCommand segment = chosenCommand();
    const QList<SoundSource> sources = segment.soundSources();
    const bool system =
        sources.contains(SoundSource::System) && !lostSources.contains(SoundSource::System);
    const bool microphone =
        sources.contains(SoundSource::Microphone) && !lostSources.contains(SoundSource::Microphone);
    // Both chosen and the microphone lost gives System; both lost gives None. With nothing lost,
    // the chosen sound stands.
    if (system != sources.contains(SoundSource::System) ||
        microphone != sources.contains(SoundSource::Microphone))
        segment.sound = system && microphone ? SoundChoice::Both
                        : system             ? SoundChoice::System
                        : microphone         ? SoundChoice::Microphone
                                             : SoundChoice::None;
    return segment;
}
