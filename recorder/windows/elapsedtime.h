#pragma once

#include <QString>

// The recording time shown on the bar, read from ffmpeg's progress lines and
// summed over the finished segments of a paused recording.
class ElapsedTime
{
public:
    // The label text for a progress line, or a null string when the line
    // carries no time.
    QString update(const QString &line);
    // The current run has ended by a pause: its time joins the earlier ones.
    void segmentEnded();

private:
    int m_segmentSeconds = 0;
    int m_previousSeconds = 0;
};
