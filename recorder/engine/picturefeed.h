#pragma once

#include "engine/pictureframe.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

struct AVFormatContext;

// One segment's frames on their way to its encoder run: a bounded queue and
// a writer thread that puts each frame in the slot of the segment's frame
// grid nearest its capture time and writes it, with that time, into a pipe
// the encoder reads (NUT, raw I420). Slots without a new picture are left
// out: a still desktop sends a frame a second, so the file keeps its length
// and stays seekable. The queue covers the encoder's start-up; when the
// encoder falls behind for longer, new frames are dropped and counted.
class PictureFeed
{
public:
    // start_us: the segment's first slot (the key's moment).
    PictureFeed(double frameRate, qint64 start_us);
    ~PictureFeed();
    PictureFeed(const PictureFeed &) = delete;
    PictureFeed &operator=(const PictureFeed &) = delete;

    // Makes the pipe and starts the writer; false with the reason.
    bool open(QString *error);
    // The pipe's end the encoder reads; closeReadEnd() once it has started.
    int readEnd() const { return m_readEnd; }
    void closeReadEnd();

    // Any thread. False when the frame was dropped (the queue is full).
    bool push(const PictureFrame &frame);
    // The segment ends at end_us: the last picture lasts until then, and the
    // pipe closes once the queue is written, which ends the encoder run.
    void finish(qint64 end_us);
    // Stops writing at once (the encoder is gone or must go).
    void abort();
    // Waits for the writer, after finish() or abort().
    void join();

    // Known once joined: the first slot written and how many slots the
    // picture spans from it (the last one included); -1 when nothing was written.
    qint64 firstSlot() const { return m_firstSlot; }
    qint64 slotCount() const;
    // Frames left out because the encoder was behind.
    int dropped() const { return m_dropped.load(); }

private:
    void run();
    bool writeHeader(const PictureFrame &frame);
    bool writeFrame(const PictureFrame &frame, qint64 slot);
    void closeOutput();
    static int writeToPipe(void *feed, const uint8_t *data, int size);
    // What ffmpeg is handed to write with: ffmpeg 7 passes the bytes as const,
    // 5.1 does not, and the template takes the form of the library built with.
    template <typename Byte> static int writePacket(void *feed, Byte *data, int size)
    {
        return writeToPipe(feed, data, size);
    }
    // Lets go of the pixels the encoder has read.
    void releaseConsumed();

    const double m_frameRate;
    const qint64 m_start_us;
    const qint64 m_interval_us;
    int m_readEnd = -1;
    int m_writeEnd = -1;
    int m_wakeUp = -1; // an eventfd that ends a blocked write on abort()

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<PictureFrame> m_queue;
    qint64 m_end_us = -1;
    bool m_aborted = false;
    std::atomic<int> m_dropped{0};
    std::thread m_writer;

    // The writer's own.
    AVFormatContext *m_output = nullptr;
    PictureFrame m_last;
    QByteArray m_writing; // the pixels of the frame being written
    // Pixels in the pipe, by the byte count written once they are: the pipe
    // refers to their pages until the encoder reads them. Let go of when the
    // feed goes, after the encoder run.
    std::deque<std::pair<qint64, QByteArray>> m_inFlight;
    qint64 m_sent = 0;
    qint64 m_firstSlot = -1;
    qint64 m_lastSlot = -1;
    qint64 m_endSlot = -1;
};
