#include "engine/capturecommand.h"

#include "engine/qwatermark.h"
#include "platform/soundserver.h"

#include <iterator>

namespace
{

struct QualityRow {
    float frameRate;
    int videoKbps;
    int audioRate;
    int audioKbps;
};

QualityRow qualityRow(Quality quality)
{
    switch (quality) {
    case Quality::Low:
        return {15.0f, 1000, 24000, 32};
    case Quality::High:
        return {29.97f, 3000, 48000, 256};
    default:
        return {29.97f, 2000, 44100, 128};
    }
}

// Margins from the chosen corner: 128 pixels across, 72 down or up.
QString overlayPosition(int position)
{
    switch (position) {
    case 0:
        return QStringLiteral("main_w-overlay_w-128:72");
    case 1:
        return QStringLiteral("128:72");
    case 2:
        return QStringLiteral("main_w-overlay_w-128:main_h-overlay_h-72");
    case 3:
        return QStringLiteral("128:main_h-overlay_h-72");
    default:
        return QString();
    }
}

QString textPosition(int position)
{
    switch (position) {
    case 0:
        return QStringLiteral("x=(w-text_w)-128:y=72");
    case 1:
        return QStringLiteral("x=128:y=72");
    case 2:
        return QStringLiteral("x=(w-text_w)-128:y=(h-text_h)-72");
    case 3:
        return QStringLiteral("x=128:y=(h-text_h)-72");
    default:
        return QString();
    }
}

QString textColour(int colour)
{
    static const char *const names[] = {"black", "white", "red", "yellow", "green"};
    if (colour < 0 || colour >= int(std::size(names)))
        return QString();
    return QStringLiteral("fontcolor=%1@0.5").arg(QLatin1String(names[colour]));
}

QString number(float frameRate)
{
    return QString::number(double(frameRate), 'g');
}

QString backslashed(QString text, const QString &special)
{
    for (int i = text.size() - 1; i >= 0; --i)
        if (special.contains(text.at(i)))
            text.insert(i, QLatin1Char('\\'));
    return text;
}

bool needsWindowsQuotes(const QString &argument)
{
    return argument.isEmpty() || argument.contains(QLatin1Char(' ')) ||
           argument.contains(QLatin1Char('\t')) || argument.contains(QLatin1Char('"'));
}

QString windowsQuoted(QString text)
{
    text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

QRect CaptureCommand::evenRegion(const QRect &region)
{
    return QRect(region.left(), region.top(), region.width() - region.width() % 2,
                 region.height() - region.height() % 2);
}

QString CaptureCommand::drawtextQuoted(const QString &text)
{
    // The text passes three parsers: drawtext's own expansion (\ and %), the
    // filter's option list (\ ' : and surrounding blanks) and the filter graph
    // (quotes). Ordinary text comes out as plain 'text'.
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    QString option = backslashed(backslashed(line, QStringLiteral("\\%")), QStringLiteral("\\':"));
    if (option.endsWith(QLatin1Char(' ')))
        option.insert(option.size() - 1, QLatin1Char('\\'));
    if (option.startsWith(QLatin1Char(' ')))
        option.prepend(QLatin1Char('\\'));
    option.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + option + QLatin1Char('\'');
}

QString CaptureCommand::watermarkFilter() const
{
    if (!watermark)
        return QString();
    switch (watermark->markType()) {
    case MarkKind::Image:
        // The path passes the movie filter's option list, then the filter
        // graph: any file name reaches ffmpeg as it is.
        return QStringLiteral("%1 [watermark]; [in][watermark] %2 [out]")
            .arg(QStringLiteral("movie=") +
                     (watermarkPicture.isEmpty()
                          ? QStringLiteral("water.png")
                          : backslashed(backslashed(watermarkPicture, QStringLiteral("\\':")),
                                        QStringLiteral("\\'[],;"))),
                 QStringLiteral("overlay=") + overlayPosition(watermark->imageMarkPos()));
    case MarkKind::Text:
        return QStringLiteral("drawtext=%1:%2:%3:%4:%5 ")
            .arg(QStringLiteral("fontfile='font.otf'"),
                 QStringLiteral("text=") + drawtextQuoted(watermark->textMark()),
                 textPosition(watermark->textMarkPos()),
                 QStringLiteral("fontsize=%1").arg(watermark->textMarkFontSize()),
                 textColour(watermark->textMarkColor()));
    default:
        return QString();
    }
}

QString CaptureCommand::sourceName(SoundSource source)
{
    return source == SoundSource::System ? QStringLiteral("system") : QStringLiteral("microphone");
}

QList<SoundSource> CaptureCommand::soundSources() const
{
    QList<SoundSource> sources;
    if (sound == SoundChoice::System || sound == SoundChoice::Both)
        sources << SoundSource::System;
    if ((sound == SoundChoice::Microphone || sound == SoundChoice::Both) && micName.size() > 1)
        sources << SoundSource::Microphone;
    return sources;
}

QString CaptureCommand::deviceOf(SoundSource source) const
{
    if (source == SoundSource::System)
        return QLatin1String(SoundServer::kSystemSoundSource);
    QString mic = micName;
    // The Windows listing gives the name in quotes; the device is without.
    if (m_profile == CaptureProfile::Windows && mic.size() > 1 &&
        mic.startsWith(QLatin1Char('"')) && mic.endsWith(QLatin1Char('"')))
        mic = mic.mid(1, mic.size() - 2);
    return mic;
}

int CaptureCommand::audioRate() const
{
    return qualityRow(quality).audioRate;
}

int CaptureCommand::audioKbps() const
{
    return qualityRow(quality).audioKbps;
}

QString CaptureCommand::frameRate() const
{
    return number(qualityRow(quality).frameRate);
}

QStringList CaptureCommand::windowsSoundInputs(int *count) const
{
    const QList<SoundSource> sources = soundSources();
    *count = sources.size();
    QStringList inputs;
    for (SoundSource source : sources)
        inputs << QStringLiteral("-f") << QStringLiteral("dshow") << QStringLiteral("-i")
               << QStringLiteral("audio=") + deviceOf(source);
    if (sources.size() == 2)
        inputs << QStringLiteral("-filter_complex")
               << QStringLiteral("amix=inputs=2:duration=first:dropout_transition=2");
    return inputs;
}

QStringList CaptureCommand::videoInput() const
{
    const QRect area = evenRegion(region);
    const bool whole = area.width() <= 0 || area.height() <= 0;
    if (m_profile == CaptureProfile::Windows) {
        QStringList input{QStringLiteral("-f"), QStringLiteral("gdigrab")};
        if (!whole)
            input << QStringLiteral("-offset_x") << QString::number(area.left())
                  << QStringLiteral("-offset_y") << QString::number(area.top())
                  << QStringLiteral("-video_size")
                  << QStringLiteral("%1x%2").arg(area.width()).arg(area.height());
        return input << QStringLiteral("-draw_mouse") << QStringLiteral("1") << QStringLiteral("-i")
                     << QStringLiteral("desktop");
    }
    // The recorder takes the pictures itself and hands them over a pipe, each
    // with its time (NUT keeps a time on every frame). The stream's header
    // says all there is to know: without probing, the encoder starts on the
    // first frame instead of waiting seconds for more of a still picture.
    return {QStringLiteral("-probesize"),
            QStringLiteral("32"),
            QStringLiteral("-analyzeduration"),
            QStringLiteral("0"),
            QStringLiteral("-f"),
            QStringLiteral("nut"),
            QStringLiteral("-i"),
            QStringLiteral("pipe:%1").arg(kPictureInputFd)};
}

QStringList CaptureCommand::videoEncoding() const
{
    const QualityRow row = qualityRow(quality);
    return {QStringLiteral("-framerate"), frameRate(),
            QStringLiteral("-r"),         frameRate(),
            QStringLiteral("-b:v"),       QStringLiteral("%1k").arg(row.videoKbps),
            QStringLiteral("-c:v"),       QStringLiteral("libx264"),
            QStringLiteral("-preset"),    QStringLiteral("ultrafast"),
            QStringLiteral("-pix_fmt"),   QStringLiteral("yuv420p")};
}

FFmpegCommand CaptureCommand::build(const QString &outputFile) const
{
    const QualityRow row = qualityRow(quality);
    int soundCount = 0;
    QStringList arguments{QStringLiteral("-y")};
    arguments << windowsSoundInputs(&soundCount) << videoInput() << videoEncoding();
    if (soundCount > 0)
        arguments << QStringLiteral("-ar") << QString::number(row.audioRate)
                  << QStringLiteral("-ab") << QStringLiteral("%1k").arg(row.audioKbps)
                  << QStringLiteral("-c:a") << QStringLiteral("aac");
    const QString filter = watermarkFilter();
    if (!filter.isEmpty())
        arguments << QStringLiteral("-vf") << filter;
    return {QStringLiteral("ffmpeg.exe"), arguments << outputFile};
}

FFmpegCommand CaptureCommand::pictureCommand(const QString &outputFile) const
{
    QStringList arguments{QStringLiteral("-y")};
    arguments << videoInput();
    // Every frame at its own time: a still desktop sends a few frames a
    // second, which must not be filled up to the full rate again.
    const QStringList encoding = videoEncoding();
    // Slices rather than frames on parallel threads: the encoder then holds
    // no frames back, which on a still picture would be the last second.
    // Two of them: ultrafast keeps up with 1080p on one core several times
    // over, and x264's own choice (1.5 a core) cuts every frame into a slice
    // a thread, which on a machine of 16 cores costs three times the CPU.
    arguments << encoding.mid(encoding.indexOf(QStringLiteral("-b:v"))) << QStringLiteral("-tune")
              << QStringLiteral("zerolatency") << QStringLiteral("-threads") << QStringLiteral("2")
              << QStringLiteral("-fps_mode") << QStringLiteral("passthrough")
              << QStringLiteral("-enc_time_base") << QStringLiteral("-1");
    const QString mark = watermarkFilter();
    if (!mark.isEmpty())
        arguments << QStringLiteral("-vf") << mark;
    if (const OutputFormat *format = OutputFormat::ofFile(outputFile))
        arguments << format->segmentOptions;
    // Written at once rather than in 32 KB blocks: a still screen fills one
    // only every few seconds, all of which a killed run would lose.
    arguments << QStringLiteral("-flush_packets") << QStringLiteral("1") << outputFile;
    return FFmpegCommand::ffmpeg(arguments);
}

FFmpegCommand CaptureCommand::soundCommand(SoundSource source, const QString &outputFile,
                                           bool lineUp) const
{
    // 10 ms fragments (48 kHz stereo, 16 bits) rather than ffmpeg's 50 ms:
    // finer timestamps for the join to align the sound by. Plain samples in
    // Matroska stay readable when the run is killed; in half-second clusters
    // a killed run keeps all but its last half second.
    QStringList arguments{QStringLiteral("-y"),
                          QStringLiteral("-f"),
                          QStringLiteral("pulse"),
                          QStringLiteral("-fragment_size"),
                          QStringLiteral("1920"),
                          QStringLiteral("-i"),
                          deviceOf(source),
                          QStringLiteral("-c:a"),
                          QStringLiteral("pcm_s16le"),
                          QStringLiteral("-flush_packets"),
                          QStringLiteral("1"),
                          QStringLiteral("-cluster_time_limit"),
                          QStringLiteral("500"),
                          QStringLiteral("-f"),
                          QStringLiteral("matroska"),
                          outputFile};
    if (lineUp)
        arguments << QStringLiteral("-map") << QStringLiteral("0:a") << QStringLiteral("-af")
                  << lineUpFilter(audioRate()) << QStringLiteral("-ac") << QStringLiteral("2")
                  << QStringLiteral("-c:a") << QStringLiteral("pcm_s16le")
                  << QStringLiteral("-flush_packets") << QStringLiteral("1") << QStringLiteral("-f")
                  << QStringLiteral("s16le") << QStringLiteral("pipe:%1").arg(kSoundOutputFd);
    return FFmpegCommand::ffmpeg(arguments);
}

QString CaptureCommand::lineUpFilter(int rate)
{
    // Held to its own timestamps from its first sample: where a source's
    // samples and clock part by over 20 ms (a lost packet, an idle monitor),
    // silence is filled in or samples dropped. Not stretched: stretching
    // miscounts when a device's first packets come unevenly, as they do, and
    // shifts the whole segment.
    return QStringLiteral("aresample=%1:async=1:min_hard_comp=0.02:first_pts=0").arg(rate);
}

FFmpegCommand CaptureCommand::soundTrackCommand(int rate, int kbps, const QString &outputFile)
{
    return FFmpegCommand::ffmpeg(
        {QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-ar"),
         QString::number(rate), QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-i"),
         QStringLiteral("pipe:%1").arg(kSoundTrackInputFd), QStringLiteral("-c:a"),
         QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("%1k").arg(kbps),
         QStringLiteral("-f"), QStringLiteral("mp4"), outputFile});
}

QString CaptureCommand::windowsCommandLine(const FFmpegCommand &command)
{
    const QString systemInput =
        QStringLiteral("audio=") + QLatin1String(SoundServer::kSystemSoundSource);
    QStringList parts{command.program};
    for (int i = 0; i < command.arguments.size(); ++i) {
        const QString &argument = command.arguments.at(i);
        if (i == command.arguments.size() - 1)
            parts << windowsQuoted(argument);
        else if (argument.startsWith(QStringLiteral("audio=")) && argument != systemInput)
            // A listed microphone is printed in the quotes the listing gave it.
            parts << QStringLiteral("audio=") + windowsQuoted(argument.mid(6));
        else if (needsWindowsQuotes(argument))
            parts << windowsQuoted(argument);
        else
            parts << argument;
    }
    return parts.join(QLatin1Char(' '));
}
