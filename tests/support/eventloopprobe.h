#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// How long the event loop was held: a timer due every few milliseconds,
// whose late runs tell the longest time nothing was repainted or answered.
class EventLoopProbe : public QObject
{
public:
    static constexpr int kPeriod_ms = 5;

    EventLoopProbe();
    // Forgets what was measured so far.
    void restart();
    qint64 longestStall_ms() const { return m_longest_ms; }

private:
    void onTick();

    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longest_ms = 0;
};
