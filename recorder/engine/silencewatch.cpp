/*
 * Keeps for each chosen source when it was last heard and turns long silence into notices. heard()
 * notes sound as it arrives, while check() compares those times with the recorded time and has to
 * be called again and again, as no timer runs here. The told flag joins the two: check() sets it
 * with a silence notice, and heard() clears it with the notice that ends the silence.
 */
#include "engine/silencewatch.h"

namespace
{
RecordingNotice noticeOf(RecordingNotice::Kind kind, SoundSource source, qint64 at_us)
{
    RecordingNotice notice;
    notice.kind = kind;
    notice.source = source;
    notice.at_us = at_us;
    return notice;
}
} // namespace

void SilenceWatch::start(const QList<SoundSource> &sources)
{
    m_sources.clear();
    m_startChecked = false;
    for (SoundSource source : sources)
        m_sources[source] = Watched();
}

QList<RecordingNotice> SilenceWatch::heard(const SoundLevel &level, qint64 at_us)
{
    auto found = m_sources.find(level.source);
    // Sound from a source not chosen, or marked as lost, changes nothing.
    if (found == m_sources.end() || !found->second.present || level.isSilent())
        return {};
    Watched &watched = found->second;
    watched.heardOnce = true;
    watched.lastHeard_us = at_us;
    if (!watched.told)
        return {};
    watched.told = false;
    return {noticeOf(RecordingNotice::Kind::SourceHeard, level.source, at_us)};
}

QList<RecordingNotice> SilenceWatch::check(qint64 now_us)
{
    QList<RecordingNotice> notices;
    const auto microphone = m_sources.find(SoundSource::Microphone);
    // Done once, at the first check from 5 seconds on; a system sound that stops later is not
    // told.
    if (!m_startChecked && now_us >= kAtStart_us) {
        m_startChecked = true;
        const auto system = m_sources.find(SoundSource::System);
        const bool microphoneHeard = microphone != m_sources.end() && microphone->second.heardOnce;
        if (system != m_sources.end() && system->second.present && !system->second.heardOnce &&
            !microphoneHeard)
            notices << noticeOf(RecordingNotice::Kind::NothingPlaying, SoundSource::System, 0);
    }
    if (microphone == m_sources.end() || !microphone->second.present || microphone->second.told)
        return notices;
    Watched &watched = microphone->second;
    const bool silentFromStart = !watched.heardOnce && now_us >= kAtStart_us;
    // A microphone last heard at 12 s is told as silent from 42 s on.
    const bool silentLater = watched.heardOnce && now_us - watched.lastHeard_us >= kLater_us;
    if (silentFromStart || silentLater) {
        watched.told = true;
        notices << noticeOf(RecordingNotice::Kind::SourceSilent, SoundSource::Microphone,
                            watched.lastHeard_us);
    }
    return notices;
}

void SilenceWatch::sourceLost(SoundSource source)
{
    auto found = m_sources.find(source);
    if (found != m_sources.end())
        found->second.present = false;
}

void SilenceWatch::sourceBack(SoundSource source, qint64 at_us)
{
    auto found = m_sources.find(source);
    if (found == m_sources.end())
        return;
    // Its silence so far was its absence, told already: counted from now on.
    Watched &watched = found->second;
    watched = Watched();
    // Set without any sound heard, so that the 30-second limit applies and not the start limit,
    // which may have passed already. Back at 60 s, silence is told from 90 s.
    watched.heardOnce = true;
    watched.lastHeard_us = at_us;
}
