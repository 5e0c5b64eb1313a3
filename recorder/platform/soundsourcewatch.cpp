#include "platform/soundsourcewatch.h"

#include "platform/childprocess.h"

#include <utility>

// pactl talks to whichever server PULSE_SERVER (or the session) names;
// PipeWire's pulse server understands the same commands.
namespace
{
// A restarted server answers within a second or two; asking more often
// than this would only add clients it has to turn away.
constexpr int kRetry_ms = 500;
} // namespace

SoundSourceWatch::SoundSourceWatch(QObject *parent) : QObject(parent)
{
    m_retry.setInterval(kRetry_ms);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &SoundSourceWatch::subscribe);
}

SoundSourceWatch::~SoundSourceWatch()
{
    stop();
}

void SoundSourceWatch::start()
{
    if (m_following)
        return;
    m_following = true;
    m_lost = false;
    subscribe();
}

void SoundSourceWatch::subscribe()
{
    if (m_events) {
        m_events->disconnect(this);
        m_events.release()->deleteLater(); // it may be in its own finished signal
    }
    m_events = std::make_unique<ChildProcess>();
    m_events->setLowPriority(true);
    connect(m_events.get(), &QProcess::readyReadStandardOutput, this, &SoundSourceWatch::onEvents);
    // A server that ends ends the subscription; so does one not there yet.
    connect(m_events.get(), qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &SoundSourceWatch::onSubscriptionEnded);
    connect(m_events.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            onSubscriptionEnded();
    });
    m_events->start(QStringLiteral("pactl"), {QStringLiteral("subscribe")});
    list();
}

void SoundSourceWatch::onSubscriptionEnded()
{
    lose();
    m_retry.start();
}

void SoundSourceWatch::lose()
{
    if (!m_following || std::exchange(m_lost, true))
        return;
    emit serverLost();
}

void SoundSourceWatch::check()
{
    if (m_following)
        list();
}

void SoundSourceWatch::stop()
{
    m_following = false;
    m_retry.stop();
    ChildProcess::killAndForget(std::move(m_events));
    ChildProcess::killAndForget(std::move(m_listing));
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
    if (std::exchange(m_listAgain, false)) {
        list();
        return;
    }
    if (!ok) {
        // No server answers: the one there went. Its subscription's end
        // brings the next try.
        lose();
        return;
    }
    m_lost = false;
    QStringList names;
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() >= 2)
            names << fields.at(1);
    }
    emit sourcesListed(names);
}
