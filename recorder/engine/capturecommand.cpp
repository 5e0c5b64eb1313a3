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

QualityRow qualityRow(int quality)
{
    switch (quality) {
    case 0:
        return {15.0f, 1000, 24000, 32};
    case 2:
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
    case 1:
        // ffmpeg runs in the recorder's folder, where the picture is "water.png".
        return QStringLiteral("%1 [watermark]; [in][watermark] %2 [out]")
            .arg(QStringLiteral("movie=water.png"),
                 QStringLiteral("overlay=") + overlayPosition(watermark->imageMarkPos()));
    case 2:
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

QStringList CaptureCommand::soundInput(const QString &device) const
{
    if (m_profile == CaptureProfile::Windows)
        return {QStringLiteral("-f"), QStringLiteral("dshow"), QStringLiteral("-i"),
                QStringLiteral("audio=") + device};
    // 10 ms fragments (48 kHz stereo, 16 bits) rather than ffmpeg's 50 ms:
    // the first sound arrives sooner, and with it the picture, opened next.
    return {QStringLiteral("-f"),   QStringLiteral("pulse"), QStringLiteral("-fragment_size"),
            QStringLiteral("1920"), QStringLiteral("-i"),    device};
}

QStringList CaptureCommand::mixing(int inputs) const
{
    if (m_profile == CaptureProfile::Windows)
        return inputs == 2 ? QStringList{QStringLiteral("-filter_complex"),
                                         QStringLiteral(
                                             "amix=inputs=2:duration=first:dropout_transition=2")}
                           : QStringList();
    // An idle monitor delivers fewer samples than the clock says; stretching
    // each input to its timestamps keeps the sound in step with the picture.
    // The sound is padded and the output ends with the picture, so every
    // segment's sound is exactly as long as its picture and a join has no
    // gaps. One input gets the same through -af among the output options.
    if (inputs < 2)
        return {};
    return {QStringLiteral("-filter_complex"),
            QStringLiteral("[0:a]aresample=async=1[system];[1:a]aresample=async=1[mic];"
                           "[system][mic]amix=inputs=2:duration=first:dropout_transition=2,apad")};
}

QStringList CaptureCommand::soundInputs(int *count) const
{
    QString mic = micName;
    if (m_profile == CaptureProfile::Windows && mic.size() > 1 &&
        mic.startsWith(QLatin1Char('"')) && mic.endsWith(QLatin1Char('"')))
        mic = mic.mid(1, mic.size() - 2);
    const bool withMic = micName.size() > 1;
    const QString system = QLatin1String(SoundServer::kSystemSoundSource);

    QStringList inputs;
    *count = 0;
    if (audioType == 0 || audioType == 2) {
        inputs << soundInput(system);
        ++*count;
    }
    if ((audioType == 1 || audioType == 2) && withMic) {
        inputs << soundInput(mic);
        ++*count;
    }
    return inputs + mixing(*count);
}

QStringList CaptureCommand::videoInput() const
{
    const QRect area = evenRegion(region);
    const bool whole = area.width() <= 0 || area.height() <= 0;
    const QString rate = number(qualityRow(quality).frameRate);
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
    QStringList input{QStringLiteral("-f"),          QStringLiteral("x11grab"),
                      QStringLiteral("-framerate"),  rate,
                      QStringLiteral("-draw_mouse"), QStringLiteral("1")};
    QString display = QString::fromLocal8Bit(qgetenv("DISPLAY"));
    if (!whole) {
        input << QStringLiteral("-video_size")
              << QStringLiteral("%1x%2").arg(area.width()).arg(area.height());
        display += QStringLiteral("+%1,%2").arg(area.left()).arg(area.top());
    }
    return input << QStringLiteral("-i") << display;
}

FFmpegCommand CaptureCommand::build(const QString &outputFile) const
{
    const QualityRow row = qualityRow(quality);
    int soundCount = 0;
    QStringList arguments{QStringLiteral("-y")};
    arguments << soundInputs(&soundCount) << videoInput();
    arguments << QStringLiteral("-framerate") << number(row.frameRate) << QStringLiteral("-r")
              << number(row.frameRate) << QStringLiteral("-b:v")
              << QStringLiteral("%1k").arg(row.videoKbps);
    arguments << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
              << QStringLiteral("ultrafast") << QStringLiteral("-pix_fmt")
              << QStringLiteral("yuv420p");
    if (soundCount > 0)
        arguments << QStringLiteral("-ar") << QString::number(row.audioRate)
                  << QStringLiteral("-ab") << QStringLiteral("%1k").arg(row.audioKbps)
                  << QStringLiteral("-c:a") << QStringLiteral("aac");
    if (m_profile == CaptureProfile::Linux && soundCount == 1)
        arguments << QStringLiteral("-af") << QStringLiteral("aresample=async=1,apad");
    if (m_profile == CaptureProfile::Linux && soundCount > 0)
        arguments << QStringLiteral("-shortest");
    const QString filter = watermarkFilter();
    if (!filter.isEmpty())
        arguments << QStringLiteral("-vf") << filter;
    if (m_profile == CaptureProfile::Linux && outputFile.endsWith(QStringLiteral(".mp4")))
        // A plain MP4 is unreadable until its index is written at the end; in
        // one-second fragments a killed recording keeps all but its last second.
        arguments << QStringLiteral("-movflags") << QStringLiteral("+empty_moov+default_base_moof")
                  << QStringLiteral("-frag_duration") << QStringLiteral("1000000");
    if (m_profile == CaptureProfile::Linux)
        // Written at once rather than in 32 KB blocks: a still screen fills
        // one only every few seconds, all of which a killed run would lose.
        arguments << QStringLiteral("-flush_packets") << QStringLiteral("1");
    arguments << outputFile;
    if (m_profile == CaptureProfile::Windows)
        return {QStringLiteral("ffmpeg.exe"), arguments};
    return FFmpegCommand::ffmpeg(arguments);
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
