#pragma once

#include "engine/recordingoptions.h"
#include "engine/soundmeter.h"

#include <QObject>
#include <list>
#include <memory>

class FFmpegProcess;
class QSocketNotifier;
class SoundSources;

// The levels of the chosen sound before any recording exists: while the
// main window is open no run is kept ready yet, so one light run per source
// delivers its samples only to a meter. Ended before a recording's own runs
// take the devices.
class SoundPreview : public QObject
{
    Q_OBJECT
public:
    explicit SoundPreview(QObject *parent = nullptr);
    ~SoundPreview() override;

    // Measures what this choice records (none: nothing), once the sources
    // are listed; a running preview of another choice, or one whose device
    // failed (it may be there now), ends first.
    void start(SoundChoice choice);
    void stop();
    bool isRunning() const { return !m_runs.empty() || m_listing; }
    // The sources this choice records, as last listed (the microphone only
    // when the sound server has one).
    const QList<SoundSource> &sources() const { return m_sources; }

signals:
    void levelMeasured(const SoundLevel &level);
    // The sources of the last start, once listed.
    void sourcesListed(const QList<SoundSource> &sources);

private:
    struct Run {
        SoundSource source = SoundSource::System;
        std::unique_ptr<FFmpegProcess> process;
        std::unique_ptr<QSocketNotifier> notifier;
        int fd = -1;
        QByteArray partial;
    };
    void startRuns(const QString &micName, bool answered);
    void read(Run &run);
    void endRun(Run &run);

    std::unique_ptr<SoundSources> m_sounds;
    SoundMeter m_meter;
    std::list<Run> m_runs;
    QList<SoundSource> m_sources;
    SoundChoice m_choice = SoundChoice::None;
    bool m_listing = false;
    // Bumped by every start and stop: a listing that comes late is for an older one.
    int m_generation = 0;
};
