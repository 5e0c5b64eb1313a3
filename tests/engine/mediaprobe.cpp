/*
 * Examines media files for the tests, mostly by running ffprobe or ffmpeg and parsing what they
 * print; topLevelBoxes() reads the file directly instead. The tool calls go through run(), which
 * fills either the output or an error text. probeMedia() asks ffprobe first for the container and
 * stream facts, then has streamSpan() time the first picture and sound streams packet by packet.
 * greyFrame() and frameLumas() decode to raw grey bytes and report a failure only as an empty
 * result.
 */
#include "mediaprobe.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtEndian>
#include <algorithm>

namespace
{

// Writes *output only on success and *error only on failure, so a caller's earlier error text
// survives a later run that succeeds. A program that cannot start, runs longer than two minutes or
// exits with a nonzero code counts as failed.
bool run(const QString &program, const QStringList &arguments, QByteArray *output, QString *error)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        *error = program + QStringLiteral(" failed: ") +
                 QString::fromUtf8(process.readAllStandardError());
        return false;
    }
    *output = process.readAllStandardOutput();
    return true;
}

// From the first packet's time to the end of the last packet. The packets
// need not come at a steady rate (a still picture is written rarely); where
// the container keeps no packet durations (FLV's pictures), the last lasts
// as long as the shortest gap between two packets.
double streamSpan(const QString &path, const QString &stream, QString *error)
{
    QByteArray times;
    if (!run(QStringLiteral("ffprobe"),
             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
              stream, QStringLiteral("-show_entries"),
              QStringLiteral("packet=pts_time,duration_time"), QStringLiteral("-of"),
              QStringLiteral("csv=p=0"), path},
             &times, error))
        return 0;
    QList<QPair<double, double>> packets; // time, duration (0: not kept)
    for (const QByteArray &line : times.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        // The output's last line break leaves an empty piece, which is dropped here. A duration
        // printed as text that is no number converts to 0 and so counts as not kept.
        if (!fields.first().isEmpty())
            packets << qMakePair(fields.first().toDouble(),
                                 fields.size() > 1 ? fields.at(1).toDouble() : 0.0);
    }
    // Packets are listed in stored order, which can differ from display order when frames are
    // reordered, so first and last are only meaningful after sorting by time.
    std::sort(packets.begin(), packets.end());
    if (packets.size() < 2)
        return 0;
    double last = packets.last().second;
    if (last <= 0) {
        // Starts from the whole span as an upper bound and shrinks to the smallest gap above zero;
        // equal times are passed over. For packets at 0, 0.1 and 0.3 s the gaps are 0.1 and 0.2,
        // so the last one lasts 0.1 and the result is 0.4 s.
        last = packets.last().first - packets.first().first;
        for (int i = 1; i < packets.size(); ++i)
            if (packets.at(i).first > packets.at(i - 1).first)
                last = std::min(last, packets.at(i).first - packets.at(i - 1).first);
    }
    return packets.last().first + last - packets.first().first;
}

} // namespace

int MediaInfo::count(const QString &type) const
{
    int n = 0;
    for (const MediaStream &stream : streams)
        n += stream.type == type;
    return n;
}

// Without a match the caller gets a default MediaStream, not an error, so a missing stream shows
// up only when a field such as codec is compared.
MediaStream MediaInfo::first(const QString &type) const
{
    for (const MediaStream &stream : streams)
        if (stream.type == type)
            return stream;
    return MediaStream();
}

MediaInfo probeMedia(const QString &path)
{
    MediaInfo info;
    QByteArray json;
    if (!run(QStringLiteral("ffprobe"),
             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
              QStringLiteral("stream=codec_type,codec_name,width,height:format=duration"),
              QStringLiteral("-of"), QStringLiteral("json"), path},
             &json, &info.error))
        return info;
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    info.duration_s = root.value(QStringLiteral("format"))
                          .toObject()
                          .value(QStringLiteral("duration"))
                          .toString()
                          .toDouble();
    for (const QJsonValue &value : root.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        // Sound streams carry no width or height, and toInt() turns the missing values into 0.
        info.streams << MediaStream{stream.value(QStringLiteral("codec_type")).toString(),
                                    stream.value(QStringLiteral("codec_name")).toString(),
                                    stream.value(QStringLiteral("width")).toInt(),
                                    stream.value(QStringLiteral("height")).toInt()};
    }
    info.videoSpan_s = streamSpan(path, QStringLiteral("v:0"), &info.error);
    info.soundSpan_s = streamSpan(path, QStringLiteral("a:0"), &info.error);
    return info;
}

// Width and height must be the video's own, since nothing is scaled. Grey takes one byte per
// pixel, so a 400 x 300 frame has to be exactly 120000 bytes; a position that yields no picture
// fails this check even if ffmpeg exits normally.
QByteArray greyFrame(const QString &path, double at_s, int width, int height)
{
    QByteArray frame;
    QString error;
    if (!run(QStringLiteral("ffmpeg"),
             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-ss"),
              QString::number(at_s), QStringLiteral("-i"), path, QStringLiteral("-frames:v"),
              QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
              QStringLiteral("-pix_fmt"), QStringLiteral("gray"), QStringLiteral("-")},
             &frame, &error) ||
        frame.size() != width * height)
        return QByteArray();
    return frame;
}

QStringList topLevelBoxes(const QString &path)
{
    QStringList boxes;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return boxes;
    while (!file.atEnd()) {
        const QByteArray header = file.read(8);
        if (header.size() < 8)
            break;
        // A box starts with a 32-bit big-endian size, which includes the header, and a
        // four-character type. Size 1 means the real size follows as 64 bits, making the header 16
        // bytes.
        quint64 size = qFromBigEndian<quint32>(header.constData());
        qint64 headerSize = 8;
        if (size == 1) {
            const QByteArray large = file.read(8);
            if (large.size() < 8)
                break;
            size = qFromBigEndian<quint64>(large.constData());
            headerSize = 16;
        }
        boxes << QString::fromLatin1(header.mid(4, 4));
        // The position is already past the header, so only the rest is skipped: a 24-byte box read
        // up to byte 8 moves on by 16. Size 0 means the box runs to the end of the file, so none
        // can follow.
        if (size == 0 || !file.seek(file.pos() + qint64(size) - headerSize))
            break;
    }
    return boxes;
}

// Resamples to the given rate and averages each frame down to a single grey pixel, so byte i is
// the mean brightness of output frame i. At rate 10, byte 15 belongs to about 1.5 s.
QByteArray frameLumas(const QString &path, const QString &rate)
{
    QByteArray lumas;
    QString error;
    run(QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
         QStringLiteral("-vf"), QStringLiteral("fps=%1,scale=1:1:flags=area,format=gray").arg(rate),
         QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-")},
        &lumas, &error);
    return lumas;
}
