/*
 * Gathers peak and sum of squares for each source until a block is full, then emits its level. A
 * call may complete several blocks or none; the rest waits in the map for the source's next call.
 * The mutex guards that map.
 */
#include "engine/soundmeter.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
constexpr int kChannels = 2;
constexpr double kFullScale = 32768.0;
} // namespace

SoundMeter::SoundMeter(QObject *parent) : QObject(parent)
{
    // Needed for queued delivery to receivers on other threads.
    qRegisterMetaType<SoundLevel>();
}

double SoundMeter::toDbfs(double amplitude)
{
    // Zero has no logarithm. Otherwise 32768 gives 0 dB and 16384 about -6 dB.
    if (amplitude <= 0)
        return SoundLevel::kSilent_dBFS;
    return std::max(SoundLevel::kSilent_dBFS, 20.0 * std::log10(amplitude / kFullScale));
}

void SoundMeter::feed(SoundSource source, const qint16 *frames, size_t count, int rate)
{
    if (rate <= 0)
        return;
    // 2205 frames at 44100.
    const qint64 blockFrames = qint64(rate) * kBlock_ms / 1000;
    std::vector<SoundLevel> done;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Block &block = m_blocks[source];
        for (size_t i = 0; i < count; ++i) {
            for (int c = 0; c < kChannels; ++c) {
                // Widened to int, since the magnitude of -32768 does not fit 16 bits.
                const int sample = frames[i * kChannels + c];
                block.peak = std::max(block.peak, std::abs(sample));
                block.squares += double(sample) * sample;
            }
            if (++block.frames < blockFrames)
                continue;
            SoundLevel level;
            level.source = source;
            level.peak_dBFS = toDbfs(block.peak);
            level.rms_dBFS = toDbfs(std::sqrt(block.squares / double(block.frames * kChannels)));
            done.push_back(level);
            block = Block();
        }
    }
    // Outside the lock: a direct receiver may feed or reset.
    for (const SoundLevel &level : done)
        emit measured(level);
}

void SoundMeter::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_blocks.clear();
}
