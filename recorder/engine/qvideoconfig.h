#pragma once

#include "engine/qwatermark.h"

// Recording options. Every setter writes its key to config.ini at once;
// copies never touch the file.
class QVideoConfig : public QObject
{
    Q_OBJECT
public:
    explicit QVideoConfig(QObject *parent = nullptr);
    QVideoConfig(const QVideoConfig &other);
    QVideoConfig &operator=(const QVideoConfig &other);

    QWaterMark &waterMark() { return water_mark; }
    const QWaterMark &waterMark() const { return water_mark; }
    int audioType() const { return audio_type; }
    int videoQuality() const { return video_quality; }
    int videoFormat() const { return video_format; }
    const QString &outputPath() const { return output_path; }

    void setAudioType(int value);
    void setVideoQuality(int value);
    void setVideoFormat(int value);
    void setOutputPath(const QString &value);

private:
    QWaterMark water_mark;
    int audio_type = 1;
    int video_quality = 1;
    int video_format = 0;
    QString output_path;
};
