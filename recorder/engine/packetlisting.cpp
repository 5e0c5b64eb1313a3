#include "engine/packetlisting.h"

#include "engine/ffmpegprocess.h"

#include <QRegularExpression>

FFmpegCommand PacketListing::command(const QString &file, const QString &stream)
{
    // Only errors on the log: it shares the channel with the listing, and a
    // progress line landing between two halves of a packet line would hide it.
    return FFmpegCommand::ffmpeg(
        {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-nostats"),
         QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file,
         QStringLiteral("-map"), QStringLiteral("0:") + stream, QStringLiteral("-c"),
         QStringLiteral("copy"), QStringLiteral("-f"), QStringLiteral("framemd5"),
         QStringLiteral("-")});
}

PacketListing::PacketListing(const QString &output)
{
    static const QRegularExpression timeBase(QStringLiteral("(?:^|\\n)#tb 0: (\\d+)/(\\d+)"));
    // stream, dts, pts, duration, size, checksum
    static const QRegularExpression packet(
        QStringLiteral("(?:^|\\n)0,\\s*-?\\d+,\\s*(-?\\d+),\\s*\\d+,\\s*(\\d+),"));
    const QRegularExpressionMatch base = timeBase.match(output);
    if (!base.hasMatch() || base.captured(2).toLongLong() <= 0)
        return;
    m_tick = base.captured(1).toDouble() / base.captured(2).toDouble();
    for (auto it = packet.globalMatch(output); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        m_times << match.captured(1).toLongLong();
        m_bytes += match.captured(2).toLongLong();
    }
}

PacketListing PacketListing::of(const QString &file, const QString &stream)
{
    return PacketListing(FFmpegProcess::runAndWait(command(file, stream)));
}
