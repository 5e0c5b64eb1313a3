/*
 * Reads the time of the current run from a progress line and adds the seconds of earlier runs,
 * which segmentEnded() must collect before the next run's lines arrive.
 */
#include "windows/elapsedtime.h"

namespace
{

int twoDigits(const QString &line, int at)
{
    return line.mid(at, 2).toInt(); // 0 when not a number
}

QString padded(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString ElapsedTime::update(const QString &line)
{
    // " time=hh:mm:ss.xx": the fields sit at fixed offsets after the marker.
    const int at = line.indexOf(QStringLiteral(" time="));
    // The marker takes 6 characters and hh:mm:ss 8; the fifteenth is the point after the seconds.
    if (at < 0 || line.size() < at + 15)
        return QString();
    // Replaced, not added: each line gives the run's whole time, so 00:01:05 stores 65.
    m_segmentSeconds =
        twoDigits(line, at + 6) * 3600 + twoDigits(line, at + 9) * 60 + twoDigits(line, at + 12);
    if (m_previousSeconds == 0)
        return line.mid(at + 6, 8);
    // 65 seconds after an earlier 3590 make 3655, shown as 01:00:55.
    const int total = m_segmentSeconds + m_previousSeconds;
    return QStringLiteral("%1:%2:%3")
        .arg(padded(total / 3600), padded(total % 3600 / 60), padded(total % 60));
}

void ElapsedTime::segmentEnded()
{
    m_previousSeconds += m_segmentSeconds;
    // Cleared so that a second call adds nothing twice.
    m_segmentSeconds = 0;
}
