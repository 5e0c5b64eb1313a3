/*
 * Gives the fault tests a recording bar inside their own process and ffmpeg runs to judge its
 * files with. A test first settles the stored settings or makes a bar with explicit options, then
 * drives it through begin, pause and stop, which act on the bar's Recording. Files are judged by a
 * full decode whose error output must be empty, and generated pictures stand in where the real
 * screen would be unpredictable.
 */
#include "recordingbar.h"

#include "engine/qglobal.h"
#include "engine/recordingoptions.h"
#include "engine/settings.h"
#include "platform/soundserver.h"
#include "support/processes.h"
#include "windows/audiofilter.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

namespace RecordingBar
{

std::unique_ptr<ScreenFloating> make(const QString &outputFolder, int audioType, int format,
                                     const QRect &area)
{
    auto bar = std::make_unique<ScreenFloating>();
    bar->placeBelow(area);
    RecordingOptions options;
    options.region = area;
    options.format = OutputFormat::stored(format);
    options.sound = SoundChoice(audioType);
    options.quality = Quality::Low;
    options.outputFolder = outputFolder;
    bar->setOptions(options);
    return bar;
}

bool settleReturningUser(const QString &outputFolder)
{
    // The paths must be set up before the store can open its file, and the store must be open
    // before the values are set.
    QGlobal::init();
    Settings::open(QGlobal::configPath());
    Settings::setValue(SettingsKey::kStart, SettingsKey::kFirst, false);
    Settings::setValue(SettingsKey::kVideo, SettingsKey::kAudioType, 1);
    Settings::setValue(SettingsKey::kVideo, SettingsKey::kOutputPath, outputFolder);
    setRelaunchProgram(QStringLiteral(MIRELCAP_BINARY));
    return SoundServer::loadSystemSoundSource(true);
}

bool begin(ScreenFloating &bar, QString *error)
{
    return RecordingDriver::begin(bar.recording(), error);
}

bool pause(ScreenFloating &bar)
{
    return RecordingDriver::pause(bar.recording());
}

bool stop(ScreenFloating &bar, QStringList *segments)
{
    return RecordingDriver::stop(bar.recording(), segments);
}

qint64 capturingFfmpeg()
{
    // The bar lives in the test process, so its own process id is the one to look under.
    return capturingFfmpegOf(QCoreApplication::applicationPid());
}

QString decodeErrors(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 // Every frame at its own time, as a player shows it: a still
                 // picture's frames come seldom, and fitting them to a
                 // guessed steady rate is no fault of the file.
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                  QStringLiteral("-fps_mode"), QStringLiteral("passthrough"),
                  QStringLiteral("-enc_time_base"), QStringLiteral("-1"), QStringLiteral("-f"),
                  QStringLiteral("null"), QStringLiteral("-")});
    // The prefix keeps the result non-empty even when ffmpeg timed out or failed without a word,
    // so callers can take an empty string as success.
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
        return QStringLiteral("ffmpeg failed: ") + QString::fromUtf8(ffmpeg.readAllStandardError());
    return QString::fromUtf8(ffmpeg.readAllStandardError());
}

bool recordTestPicture(const CaptureCommand &capture, const QString &file, QString *said,
                       const QString &source, int frames)
{
    QStringList arguments = capture.pictureCommand(file).arguments;
    // The screen input is the run of arguments from -probesize through -i and its value, hence the
    // 2. Without an -i, indexOf gives -1 and inputEnd becomes 1, which the check below refuses for
    // an input at 1 or later.
    const int input = arguments.indexOf(QStringLiteral("-probesize"));
    const int inputEnd = arguments.indexOf(QStringLiteral("-i"), input) + 2;
    if (input < 0 || inputEnd <= input) {
        *said = QStringLiteral("no screen input in ") + arguments.join(QLatin1Char(' '));
        return false;
    }
    arguments.erase(arguments.begin() + input, arguments.begin() + inputEnd);
    const QStringList picture{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                              source};
    // The generated source takes the very place of the screen input, so inputs after it keep their
    // numbers for filters and maps.
    for (int i = 0; i < picture.size(); ++i)
        arguments.insert(input + i, picture.at(i));
    // Output options must stand before the output file, the last argument. Each insert goes just
    // ahead of it: "out" becomes "-frames:v out", then "-frames:v 5 out".
    arguments.insert(arguments.size() - 1, QStringLiteral("-frames:v"));
    arguments.insert(arguments.size() - 1, QString::number(frames));

    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
    if (!ffmpeg.waitForFinished(kSlow_ms) || ffmpeg.exitCode() != 0) {
        *said = QString::fromUtf8(ffmpeg.readAll().right(2000));
        return false;
    }
    *said = decodeErrors(file);
    return said->isEmpty();
}

bool writeSegment(const QString &path, int seconds)
{
    // The line is split at spaces, so no option in it may contain one; the path is added after the
    // split and may. The fragment duration is in microseconds.
    QStringList arguments =
        QStringLiteral("-y -v error -f lavfi -i testsrc=size=320x240:rate=15:duration=%1 "
                       "-c:v libx264 -preset ultrafast -movflags +empty_moov+default_base_moof "
                       "-frag_duration 1000000")
            .arg(seconds)
            .split(QLatin1Char(' '));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), arguments << path);
    return ffmpeg.waitForFinished(kSlow_ms) && ffmpeg.exitCode() == 0;
}

} // namespace RecordingBar
