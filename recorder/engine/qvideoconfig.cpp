#include "engine/qvideoconfig.h"

#include "engine/qglobal.h"
#include "engine/settings.h"

#include <QFileInfo>

using namespace SettingsKey;

QVideoConfig::QVideoConfig(QObject *parent) : QObject(parent), water_mark(true)
{
    // 3, the fourth choice, records no sound.
    audio_type = Settings::intValue(kVideo, kAudioType, audio_type, 0, 3);
    video_quality = Settings::intValue(kVideo, kVideoQuality, video_quality, 0, 2);
    video_format = Settings::intValue(kVideo, kVideoFormat, video_format, 0, 1);
    output_path = Settings::stringValue(kVideo, kOutputPath, QGlobal::defaultOutputPath());
    // A missing folder is made when recording starts; a file in its place
    // or an empty path cannot hold videos.
    const QFileInfo output(output_path);
    if (output_path.isEmpty() || (output.exists() && !output.isDir()))
        output_path = QGlobal::defaultOutputPath();
}

QVideoConfig::QVideoConfig(const QVideoConfig &other) : QObject(nullptr), water_mark(false)
{
    *this = other;
}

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

void QVideoConfig::setAudioType(int value)
{
    audio_type = value;
    Settings::setValue(kVideo, kAudioType, value);
}

void QVideoConfig::setVideoQuality(int value)
{
    video_quality = value;
    Settings::setValue(kVideo, kVideoQuality, value);
}

void QVideoConfig::setVideoFormat(int value)
{
    video_format = value;
    Settings::setValue(kVideo, kVideoFormat, value);
}

void QVideoConfig::setOutputPath(const QString &value)
{
    output_path = value;
    Settings::setValue(kVideo, kOutputPath, value);
}
