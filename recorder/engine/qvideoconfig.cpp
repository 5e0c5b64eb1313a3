#include "engine/qvideoconfig.h"

#include "engine/qglobal.h"
#include "engine/settings.h"

#include <QCoreApplication>
#include <QFileInfo>

using namespace SettingsKey;

QVideoConfig::QVideoConfig(QObject *parent) : QObject(parent), water_mark(true)
{
    // 3, the fourth choice, records no sound.
    audio_type = SoundChoice(Settings::intValue(kVideo, kAudioType, int(audio_type), 0, 3));
    video_quality = Quality(Settings::intValue(kVideo, kVideoQuality, int(video_quality), 0, 2));
    // The number is an index into OutputFormat::all(): with five formats the highest one passed as
    // valid is 4.
    video_format = Settings::intValue(kVideo, kVideoFormat, video_format, 0,
                                      int(OutputFormat::all().size()) - 1);
    // QGlobal::init() must have run by now, or this fallback is empty.
    output_path = Settings::stringValue(kVideo, kOutputPath, QGlobal::defaultOutputPath());
    // A missing folder is made when recording starts; a file in its place
    // or an empty path cannot hold videos.
    const QFileInfo output(output_path);
    if (output_path.isEmpty() || (output.exists() && !output.isDir()))
        output_path = QGlobal::defaultOutputPath();
}

// A QObject cannot be copied, so the copy starts without a parent. The watermark is not read from
// the file, as the assignment replaces it anyway.
QVideoConfig::QVideoConfig(const QVideoConfig &other) : QObject(nullptr), water_mark(false)
{
    *this = other;
}

// Copies the options but not the QObject part. A new option has to be added here too, or copies
// keep its initial value.
QVideoConfig &QVideoConfig::operator=(const QVideoConfig &other)
{
    if (this == &other)
        return *this;
    water_mark = other.water_mark;
    audio_type = other.audio_type;
    video_quality = other.video_quality;
    video_format = other.video_format;
    output_path = other.output_path;
    return *this;
}

RecordingOptions QVideoConfig::recordingOptions(const QRect &region) const
{
    RecordingOptions options;
    options.region = region;
    options.sound = audio_type;
    options.quality = video_quality;
    options.format = videoFormat();
    options.outputFolder = output_path;
    options.watermark = water_mark;
    // The watermark dialog's copy of the chosen picture, or the one shipped
    // with the recorder: config.ini keeps only the chosen file's name.
    options.watermarkPicture =
        QCoreApplication::applicationDirPath() + QStringLiteral("/water.png");
    return options;
}

void QVideoConfig::setSound(SoundChoice value)
{
    Settings::store(kVideo, kAudioType, audio_type, value);
}

void QVideoConfig::setVideoQuality(Quality value)
{
    Settings::store(kVideo, kVideoQuality, video_quality, value);
}

void QVideoConfig::setVideoFormat(const OutputFormat &value)
{
    Settings::store(kVideo, kVideoFormat, video_format, value.number());
}

void QVideoConfig::setOutputPath(const QString &value)
{
    Settings::store(kVideo, kOutputPath, output_path, value);
}
