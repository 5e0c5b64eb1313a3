#pragma once

#include "engine/recordingoptions.h"

// The options config.ini keeps for recordings (the design's name; not one of
// Qt's classes). Every setter writes its key at once; copies never touch the
// file.
class QVideoConfig : public QObject
{
    Q_OBJECT
public:
    // Read from config.ini.
    explicit QVideoConfig(QObject *parent = nullptr);
    QVideoConfig(const QVideoConfig &other);
    QVideoConfig &operator=(const QVideoConfig &other);

    QWaterMark &waterMark() { return water_mark; }
    const QWaterMark &waterMark() const { return water_mark; }
    SoundChoice sound() const { return audio_type; }
    Quality videoQuality() const { return video_quality; }
    const OutputFormat &videoFormat() const { return OutputFormat::stored(video_format); }
    const QString &outputPath() const { return output_path; }
    // What a recording of this area is made with.
    RecordingOptions recordingOptions(const QRect &region) const;

    void setSound(SoundChoice value);
    void setVideoQuality(Quality value);
    void setVideoFormat(const OutputFormat &value);
    void setOutputPath(const QString &value);

private:
    QWaterMark water_mark;
    SoundChoice audio_type = SoundChoice::Microphone;
    Quality video_quality = Quality::Recommended;
    int video_format = 0; // stored as its number, which OutputFormat::stored() reads
    QString output_path;
};
