/*
 * Reports the names of the sound sources at the start and after each change. A lasting "pactl
 * subscribe" in m_events only tells that something changed; list() then runs a short-lived pactl
 * in m_listing, and onListed() emits the names. At most one listing runs at a time, with
 * m_listAgain noting that another is due.
 */
#include "platform/soundsourcewatch.h"

#include "platform/childprocess.h"

#include <utility>

// pactl talks to whichever server PULSE_SERVER (or the session) names;
// PipeWire's pulse server understands the same commands.
SoundSourceWatch::SoundSourceWatch(QObject *parent) : QObject(parent) {}

SoundSourceWatch::~SoundSourceWatch()
{
    stop();
}

void SoundSourceWatch::start()
{
    if (m_events)
        return;
    m_events = std::make_unique<ChildProcess>();
    m_events->setLowPriority(true);
    connect(m_events.get(), &QProcess::readyReadStandardOutput, this, &SoundSourceWatch::onEvents);
    m_events->start(QStringLiteral("pactl"), {QStringLiteral("subscribe")});
    list();
}

void SoundSourceWatch::stop()
{
    // Disconnected before the kill, so that the finished signal does not call onListed() during
    // the stop.
    for (std::unique_ptr<ChildProcess> *process : {&m_events, &m_listing}) {
        if (!*process)
            continue;
        (*process)->disconnect(this);
        (*process)->kill();
        (*process)->waitForFinished();
        process->reset();
    }
    m_listAgain = false;
}

void SoundSourceWatch::onEvents()
{
    // "Event 'remove' on source #5"; a server restart ends the subscription.
    bool changed = false;
    // Only whole lines are taken; a partial one stays buffered until its rest arrives.
    while (m_events->canReadLine()) {
        const QString line = QString::fromUtf8(m_events->readLine());
        // "Event 'new' on source #5" counts. A line about a source-output does not, as it lacks
        // the exact text " on source #".
        changed = changed || (line.contains(QLatin1String(" on source #")) &&
                              !line.contains(QLatin1String("'change'")));
    }
    if (changed)
        list();
}

void SoundSourceWatch::list()
{
    // Several events during one listing lead to a single further run.
    if (m_listing) {
        m_listAgain = true;
        return;
    }
    m_listing = std::make_unique<ChildProcess>();
    connect(m_listing.get(), qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &SoundSourceWatch::onListed);
    m_listing->start(QStringLiteral("pactl"),
                     {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")});
}

void SoundSourceWatch::onListed()
{
    const bool ok = m_listing->exitStatus() == QProcess::NormalExit && m_listing->exitCode() == 0;
    const QString output = QString::fromUtf8(m_listing->readAllStandardOutput());
    // It is in its own finished signal.
    m_listing.release()->deleteLater();
    // The sources changed while this listing ran, so its output is dropped for a new one.
    // m_listing is already empty here; otherwise list() would only set the flag again.
    if (std::exchange(m_listAgain, false)) {
        list();
        return;
    }
    if (!ok)
        return; // an unreachable server tells nothing about the sources
    QStringList names;
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() >= 2)
            names << fields.at(1);
    }
    emit sourcesListed(names);
}
