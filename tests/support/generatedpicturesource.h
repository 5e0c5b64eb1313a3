#pragma once

#include "engine/picturesource.h"

#include <atomic>
#include <functional>
#include <thread>

// A source of generated frames for engine tests: a flat grey picture whose
// brightness (and lateness) a script gives for each tick. Like the screen
// source it takes a picture on its own ticks and delivers it only when it
// looks different from the last one, unless told to deliver every tick.
class GeneratedPictureSource : public PictureSource
{
public:
    struct Picture {
        int luma = 16;
        qint64 late_us = 0; // taken this long after its tick
        bool gone = false;  // the source gives out here, as a desktop's share ends
    };
    using Script = std::function<Picture(qint64 tick_us)>;

    explicit GeneratedPictureSource(Script script, bool everyTick = false);
    ~GeneratedPictureSource() override;

    bool open(const QRect &area, double frameRate, PictureSink *sink, QString *error) override;
    void alignTicks(qint64 moment_us) override;
    void close() override;
    QString description() const override { return QStringLiteral("generated"); }

private:
    void run();

    Script m_script;
    bool m_everyTick;
    int m_width = 320;
    int m_height = 240;
    qint64 m_interval_us = 33367;
    PictureSink *m_sink = nullptr;
    std::atomic<qint64> m_nextTick_us{0};
    std::atomic<bool> m_takeNext{true};
    std::atomic<bool> m_closing{false};
    std::thread m_thread;
};
