#include "engine/picturefeed.h"

#include <QDebug>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/uio.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace
{
// Covers the encoder run's start-up (0.2-0.3 s here, more on a busy machine).
constexpr double kQueue_s = 0.5;
// A still picture is written again this often: players and the join see a
// stream that goes on, seeking finds a frame nearby, and browsers, which
// time sparse frames by their average spacing, show each change within a
// few frames of its time (a frame a second put some 0.5 s off). An
// unchanged frame costs the encoder about 5 ms at 1080p.
constexpr qint64 kKeepAlive_us = 250000;
constexpr int kPipeBytes = 1024 * 1024;
constexpr int kWriteBuffer = 64 * 1024;

AVRational timeBaseOf(double frameRate)
{
    // "29.97" is 2997/100, as ffmpeg reads the rate: slots then last exactly
    // as long as the join takes a frame to be.
    return av_inv_q(av_d2q(frameRate, 100000));
}
} // namespace

PictureFeed::PictureFeed(double frameRate, qint64 start_us)
    : m_frameRate(frameRate), m_start_us(start_us),
      m_interval_us(std::llround(1000000.0 / frameRate))
{
}

PictureFeed::~PictureFeed()
{
    abort();
    join();
    closeReadEnd();
    if (m_writeEnd >= 0)
        ::close(m_writeEnd);
    if (m_wakeUp >= 0)
        ::close(m_wakeUp);
}

bool PictureFeed::open(QString *error)
{
    // An encoder run that dies must cost a write error, not the recorder.
    std::signal(SIGPIPE, SIG_IGN);
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        *error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    m_readEnd = ends[0];
    m_writeEnd = ends[1];
    // Fewer, larger writes; a failure only costs speed.
    (void)fcntl(m_writeEnd, F_SETPIPE_SZ, kPipeBytes);
    fcntl(m_writeEnd, F_SETFL, fcntl(m_writeEnd, F_GETFL) | O_NONBLOCK);
    m_wakeUp = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeUp < 0) {
        *error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    m_writer = std::thread(&PictureFeed::run, this);
    return true;
}

void PictureFeed::closeReadEnd()
{
    if (m_readEnd >= 0)
        ::close(m_readEnd);
    m_readEnd = -1;
}

bool PictureFeed::push(const PictureFrame &frame)
{
    const size_t limit = size_t(std::max(2.0, std::ceil(m_frameRate * kQueue_s)));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_end_us >= 0 || m_aborted)
            return true; // past the segment: not a loss
        if (m_queue.size() >= limit) {
            ++m_dropped;
            return false;
        }
        m_queue.push_back(frame);
    }
    m_changed.notify_one();
    return true;
}

void PictureFeed::finish(qint64 end_us)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_end_us < 0)
            m_end_us = std::max(end_us, m_start_us);
    }
    m_changed.notify_one();
}

void PictureFeed::abort()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_aborted = true;
    }
    m_changed.notify_one();
    if (m_wakeUp >= 0)
        (void)eventfd_write(m_wakeUp, 1);
}

void PictureFeed::join()
{
    if (m_writer.joinable())
        m_writer.join();
}

qint64 PictureFeed::slotCount() const
{
    if (m_firstSlot < 0)
        return -1;
    return std::max(m_endSlot, m_lastSlot + 1) - m_firstSlot;
}

void PictureFeed::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    bool failed = false;
    for (;;) {
        if (m_aborted || failed)
            break;
        if (!m_queue.empty()) {
            const PictureFrame frame = m_queue.front();
            m_queue.pop_front();
            lock.unlock();
            qint64 slot = std::max<qint64>(
                0, std::llround(double(frame.capturedAt_us - m_start_us) / m_interval_us));
            // A keep-alive (or a picture in the same slot) may have taken
            // the slot of a newer picture still on its way: it goes in the
            // next one rather than being lost. A picture older than one
            // already written adds nothing.
            if (slot <= m_lastSlot && !m_last.isNull() &&
                frame.capturedAt_us > m_last.capturedAt_us)
                slot = m_lastSlot + 1;
            if (slot > m_lastSlot)
                failed = !writeFrame(frame, slot);
            lock.lock();
            continue;
        }
        if (m_end_us >= 0)
            break;
        if (m_last.isNull()) {
            m_changed.wait(lock);
            continue;
        }
        const qint64 lastTime_us = m_start_us + m_lastSlot * m_interval_us;
        const qint64 due_us = lastTime_us + kKeepAlive_us;
        const qint64 wait_us = due_us - PictureFrame::now_us();
        if (wait_us > 0) {
            m_changed.wait_for(lock, std::chrono::microseconds(wait_us));
            continue;
        }
        lock.unlock();
        failed = !writeFrame(m_last, (PictureFrame::now_us() - m_start_us) / m_interval_us);
        lock.lock();
    }
    const bool aborted = m_aborted;
    const qint64 end_us = m_end_us;
    lock.unlock();
    if (!aborted && !failed && end_us >= 0 && !m_last.isNull()) {
        // The last picture stays on screen until the end: the file is as
        // long as the segment was recorded.
        // Twice, on the last two slots: a container takes the last frame to
        // last as long as the gap before it.
        m_endSlot = std::llround(double(end_us - m_start_us) / m_interval_us);
        for (qint64 slot : {m_endSlot - 2, m_endSlot - 1})
            if (slot > m_lastSlot)
                writeFrame(m_last, slot);
    }
    closeOutput();
}

bool PictureFeed::writeHeader(const PictureFrame &frame)
{
    if (avformat_alloc_output_context2(&m_output, nullptr, "nut", nullptr) < 0)
        return false;
    AVStream *stream = avformat_new_stream(m_output, nullptr);
    auto *buffer = static_cast<uint8_t *>(av_malloc(kWriteBuffer));
    m_output->pb = avio_alloc_context(buffer, kWriteBuffer, 1, this, nullptr,
                                      &PictureFeed::writePacket, nullptr);
    if (!stream || !m_output->pb)
        return false;
    // A frame's pixels reach writeToPipe() as they are, not copied into the buffer.
    m_output->pb->direct = 1;
    stream->time_base = timeBaseOf(m_frameRate);
    stream->avg_frame_rate = av_inv_q(stream->time_base);
    stream->r_frame_rate = stream->avg_frame_rate;
    AVCodecParameters *codec = stream->codecpar;
    codec->codec_type = AVMEDIA_TYPE_VIDEO;
    codec->codec_id = AV_CODEC_ID_RAWVIDEO;
    codec->format = AV_PIX_FMT_YUV420P;
    codec->codec_tag = avcodec_pix_fmt_to_codec_tag(AV_PIX_FMT_YUV420P);
    codec->width = frame.width;
    codec->height = frame.height;
    return avformat_write_header(m_output, nullptr) >= 0;
}

bool PictureFeed::writeFrame(const PictureFrame &frame, qint64 slot)
{
    if (m_endSlot >= 0 && slot >= m_endSlot)
        return true;
    if (!m_output && !writeHeader(frame)) {
        qWarning("Picture pipe: the stream could not be started");
        return false;
    }
    releaseConsumed();
    m_writing = frame.pixels;
    AVPacket *packet = av_packet_alloc();
    packet->data = reinterpret_cast<uint8_t *>(const_cast<char *>(frame.pixels.constData()));
    packet->size = frame.pixels.size();
    // The muxer picks a finer time base of its own.
    const AVRational grid = timeBaseOf(m_frameRate);
    const AVRational stream = m_output->streams[0]->time_base;
    packet->pts = packet->dts = av_rescale_q(slot, grid, stream);
    packet->duration = av_rescale_q(1, grid, stream);
    packet->flags = AV_PKT_FLAG_KEY;
    const bool written = av_write_frame(m_output, packet) >= 0;
    av_packet_free(&packet);
    m_writing = QByteArray();
    if (!written)
        return false;
    avio_flush(m_output->pb); // the encoder gets the whole picture now
    if (m_output->pb->error < 0)
        return false;
    if (m_firstSlot < 0)
        m_firstSlot = slot;
    m_lastSlot = slot;
    m_last = frame;
    return true;
}

void PictureFeed::closeOutput()
{
    if (m_output) {
        if (!m_aborted && m_output->pb && m_output->pb->error >= 0)
            av_write_trailer(m_output);
        if (m_output->pb) {
            av_freep(&m_output->pb->buffer);
            avio_context_free(&m_output->pb);
        }
        avformat_free_context(m_output);
        m_output = nullptr;
    }
    // End of input: the encoder finishes its file.
    if (m_writeEnd >= 0)
        ::close(m_writeEnd);
    m_writeEnd = -1;
}

void PictureFeed::releaseConsumed()
{
    int unread = 0;
    if (ioctl(m_writeEnd, FIONREAD, &unread) != 0)
        return;
    while (!m_inFlight.empty() && m_inFlight.front().first <= m_sent - unread)
        m_inFlight.pop_front();
}

int PictureFeed::writeToPipe(void *opaque, const uint8_t *data, int size)
{
    auto *feed = static_cast<PictureFeed *>(opaque);
    // A frame's pixels go into the pipe as references to their pages
    // (vmsplice), not as a copy: copying 90 MB a second into pipe pages,
    // which the kernel first allocates and clears, cost more than the
    // conversion, and both ends then queued on the pipe's lock. The pages
    // are shared and never written again; they are kept until the encoder
    // has read them.
    const char *pixels = feed->m_writing.constData();
    const auto *from = reinterpret_cast<const char *>(data);
    const bool pages = !feed->m_writing.isEmpty() && from >= pixels &&
                       from + size <= pixels + feed->m_writing.size();
    int written = 0;
    while (written < size) {
        ssize_t n = 0;
        if (pages) {
            // vmsplice only reads the pages; iovec has no const form.
            iovec part{const_cast<uint8_t *>(data) + written, size_t(size - written)};
            n = vmsplice(feed->m_writeEnd, &part, 1, SPLICE_F_NONBLOCK);
        } else {
            n = ::write(feed->m_writeEnd, data + written, size_t(size - written));
        }
        if (n > 0) {
            written += int(n);
            feed->m_sent += n;
            continue;
        }
        const int failure = errno;
        // The encoder's end (EPIPE) is reported with the encoder run.
        if (n < 0 && failure != EAGAIN && failure != EINTR)
            return AVERROR(failure);
        pollfd waits[2] = {{feed->m_writeEnd, POLLOUT, 0}, {feed->m_wakeUp, POLLIN, 0}};
        if (poll(waits, 2, -1) < 0 && errno != EINTR)
            return AVERROR(errno);
        if (waits[1].revents & POLLIN)
            return AVERROR_EXIT; // aborted
    }
    if (pages)
        feed->m_inFlight.emplace_back(feed->m_sent, feed->m_writing);
    return written;
}
