#include "engine/selfcheck.h"

#include "engine/ffmpegcommand.h"
#include "engine/ffmpegprocess.h"
#include "platform/pipewireframes.h"

#include <QCoreApplication>
#include <QDir>
#include <QImageReader>
#include <QLibrary>
#include <QPluginLoader>
#include <QRegularExpression>
#include <cstdio>

namespace
{

// ffmpeg's listing option and the names the recorder's commands use of it:
// the capture, sound, track and join commands and the watermark's filters,
// with the formats ffmpeg reads back the segments in.
struct Needed {
    const char *option;
    const char *kind;
    QStringList names;
};

const Needed kNeeded[] = {
    {"-encoders", "encoder", {"libx264", "aac", "pcm_s16le"}},
    {"-decoders", "decoder", {"rawvideo", "pcm_s16le", "aac", "h264", "png"}},
    {"-muxers", "muxer", {"mp4", "flv", "matroska", "s16le", "framemd5", "null"}},
    {"-demuxers", "demuxer", {"nut", "concat", "mov", "flv", "matroska", "s16le", "image2"}},
    {"-devices", "device", {"pulse"}},
    {"-filters",
     "filter",
     {"aresample", "amix", "anullsrc", "atrim", "apad", "concat", "overlay", "drawtext", "movie",
      "scale", "format", "aformat"}},
};

// A listing line names one entry after its flags ("V....D libx264 ..."), a
// format listing may name several joined by commas ("mov,mp4,m4a,...").
bool listed(const QString &listing, const QString &name)
{
    const QRegularExpression line(QStringLiteral("^\\s*[A-Z.|>-]+\\s+(?:\\S+,)?%1(?:,\\S+)?\\s")
                                      .arg(QRegularExpression::escape(name)),
                                  QRegularExpression::MultilineOption);
    return line.match(listing).hasMatch();
}

QStringList missingInFFmpeg()
{
    const FFmpegCommand version = FFmpegCommand::ffmpeg({QStringLiteral("-version")});
    if (!FFmpegProcess::runAndWait(version).startsWith(QStringLiteral("ffmpeg version")))
        return {QStringLiteral("the ffmpeg program (%1 does not run)").arg(version.program)};
    QStringList missing;
    for (const Needed &needed : kNeeded) {
        const QString listing = FFmpegProcess::runAndWait(
            FFmpegCommand::ffmpeg({QStringLiteral("-hide_banner"), QLatin1String(needed.option)}));
        for (const QString &name : needed.names)
            if (!listed(listing, name))
                missing << QStringLiteral("ffmpeg %1 %2").arg(QLatin1String(needed.kind), name);
    }
    return missing;
}

// Loaded as Qt will load it when the first window opens: the first in the
// plugin folders, with the libraries it needs. Loading needs no display.
QString missingPlatformPlugin()
{
    for (const QString &folder : QCoreApplication::libraryPaths()) {
        const QString path = folder + QStringLiteral("/platforms/libqxcb.so");
        if (!QFile::exists(path))
            continue;
        QPluginLoader plugin(path);
        if (plugin.load())
            return QString();
        return QStringLiteral("the X11 platform plugin (%1)").arg(plugin.errorString());
    }
    return QStringLiteral("the X11 platform plugin (no platforms/libqxcb.so in %1)")
        .arg(QCoreApplication::libraryPaths().join(QLatin1Char(':')));
}

// The desktop's PipeWire library may be absent (no Wayland share then);
// the module that reads the stream may not.
QString missingPipeWireModule()
{
    QString reason;
    if (PipeWireFrames::loadModule(&reason))
        return QString();
    QLibrary system(QStringLiteral("pipewire-0.3"), 0);
    if (!system.load())
        return QString();
    return QStringLiteral("the PipeWire stream module (%1)").arg(reason);
}

} // namespace

QStringList SelfCheck::missing()
{
    QStringList missing;
    if (const QString plugin = missingPlatformPlugin(); !plugin.isEmpty())
        missing << plugin;
    if (const QString module = missingPipeWireModule(); !module.isEmpty())
        missing << module;
    // The pictures in the program's resources and the watermark dialog's preview.
    if (!QImageReader::supportedImageFormats().contains("png"))
        missing << QStringLiteral("PNG pictures");
    return missing << missingInFFmpeg();
}

int SelfCheck::run()
{
    const QStringList missing = SelfCheck::missing();
    if (missing.isEmpty()) {
        std::printf("Mirelcap can run: its libraries, plugins and ffmpeg are all there\n");
        return 0;
    }
    std::printf("Mirelcap cannot run, missing: %s\n",
                qPrintable(missing.join(QStringLiteral("; "))));
    return 1;
}
