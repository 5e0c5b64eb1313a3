/*
 * Keeps the longest delay beyond the 5 ms timer period: a gap of 45 ms between ticks counts as a
 * 40 ms stall.
 */
#include "support/eventloopprobe.h"

EventLoopProbe::EventLoopProbe()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kPeriod_ms);
    connect(&m_timer, &QTimer::timeout, this, &EventLoopProbe::onTick);
    restart();
    m_timer.start();
}

void EventLoopProbe::restart()
{
    m_longest_ms = 0;
    m_sinceTick.start();
}

void EventLoopProbe::onTick()
{
    m_longest_ms = qMax(m_longest_ms, m_sinceTick.restart() - kPeriod_ms);
}
