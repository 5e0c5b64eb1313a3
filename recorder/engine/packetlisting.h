#pragma once

#include "engine/ffmpegcommand.h"

#include <QList>
#include <QString>

// One stream's packets as ffmpeg's framemd5 muxer lists them: a time base
// line, then one line per packet. That listing is made for programs and
// reads the same in every ffmpeg release, unlike ffmpeg's log and summary
// (whose units changed from "kB" to "KiB").
class PacketListing
{
public:
    // Reads the stream ("v:0", "a:0") of the file through without decoding.
    static FFmpegCommand command(const QString &file, const QString &stream);
    // The listing read from what that command printed.
    explicit PacketListing(const QString &output);
    static PacketListing of(const QString &file, const QString &stream);

    // Seconds per tick of the packet times; 0 when there was no listing.
    double tick() const { return m_tick; }
    // Presentation times of the packets in ticks, in the file's order.
    const QList<qint64> &times() const { return m_times; }
    qint64 bytes() const { return m_bytes; }

private:
    double m_tick = 0;
    QList<qint64> m_times;
    qint64 m_bytes = 0;
};
