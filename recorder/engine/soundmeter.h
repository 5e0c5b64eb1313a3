#pragma once

#include "engine/soundlevel.h"

#include <QObject>
#include <map>
#include <mutex>

// Measures the samples a recording already receives, block by block: peak
// and RMS of every 50 ms of each source. Fed from whichever thread reads
// the samples; measured() then reaches receivers on other threads queued.
class SoundMeter : public QObject
{
    Q_OBJECT
public:
    static constexpr int kBlock_ms = 50;

    explicit SoundMeter(QObject *parent = nullptr);

    // Interleaved stereo 16-bit frames of the source at rate.
    void feed(SoundSource source, const qint16 *frames, size_t count, int rate);
    // Forgets a block begun but not complete (the source's runs ended).
    void reset();

    static double toDbfs(double amplitude);

signals:
    void measured(const SoundLevel &level);

private:
    struct Block {
        qint64 frames = 0;
        int peak = 0;
        double squares = 0;
    };
    std::mutex m_mutex;
    std::map<SoundSource, Block> m_blocks;
};
