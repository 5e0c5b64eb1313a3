/*
 * Receives the desktop's video stream on a PipeWire thread and keeps a copy of the latest picture.
 * start() connects and offers pixel formats, negotiated() notes the one chosen and asks for
 * buffers, and from then on process() passes the newest buffer to take(). m_mutex guards the
 * picture and the ended flag, which readers share with that thread; m_format and m_size are used
 * by the stream's callbacks alone. Both user callbacks run outside the lock.
 */
#include "platform/pipewirestream.h"

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/param/video/type-info.h>

#include "engine/pictureframe.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{

// All four formats take 4 bytes a pixel, which take() relies on for its row sizes. Format_Invalid
// marks a format to refuse.
QImage::Format imageFormat(uint32_t videoFormat)
{
    switch (videoFormat) {
    case SPA_VIDEO_FORMAT_BGRx:
        return QImage::Format_RGB32;
    case SPA_VIDEO_FORMAT_BGRA:
        return QImage::Format_ARGB32;
    case SPA_VIDEO_FORMAT_RGBx:
        return QImage::Format_RGBX8888;
    case SPA_VIDEO_FORMAT_RGBA:
        return QImage::Format_RGBA8888;
    default:
        return QImage::Format_Invalid;
    }
}

// The raw formats the program converts itself. No DMA-BUF modifiers are
// offered, so the desktop sends its picture in shared memory.
const spa_pod *formatOffer(spa_pod_builder *builder)
{
    const spa_rectangle defaultSize = SPA_RECTANGLE(1920, 1080);
    const spa_rectangle minSize = SPA_RECTANGLE(1, 1);
    const spa_rectangle maxSize = SPA_RECTANGLE(16384, 16384);
    const spa_fraction defaultRate = SPA_FRACTION(30, 1);
    const spa_fraction minRate = SPA_FRACTION(0, 1);
    const spa_fraction maxRate = SPA_FRACTION(1000, 1);
    // In a choice the first value is the preferred one and the alternatives follow, so BGRx stands
    // twice and the count is 5 for four formats. The least rate of 0/1 admits streams without a
    // fixed rate.
    return static_cast<const spa_pod *>(spa_pod_builder_add_object(
        builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
        SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype,
        SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx,
                               SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&defaultSize, &minSize, &maxSize),
        SPA_FORMAT_VIDEO_framerate,
        SPA_POD_CHOICE_RANGE_Fraction(&defaultRate, &minRate, &maxRate)));
}

// The desktop stamps each picture on the monotonic clock, as the recording
// counts. A stamp that is missing or far off (another clock) gives way to
// the moment the picture arrived.
qint64 takenAt_us(const pw_buffer *buffer)
{
    const qint64 arrived_us = PictureFrame::now_us();
    const auto *header = static_cast<const spa_meta_header *>(
        spa_buffer_find_meta_data(buffer->buffer, SPA_META_Header, sizeof(spa_meta_header)));
    if (!header || header->pts <= 0)
        return arrived_us;
    const qint64 taken_us = header->pts / 1000;
    // The stamp is in nanoseconds. Stamped at 5,000,000 µs and arrived at 5,020,000, a picture is
    // 20,000 µs old and keeps its stamp; arrived at 6,000,000 it is a full second old and gets the
    // arrival time. A stamp in the future gives a negative age and is dropped too.
    const qint64 age_us = arrived_us - taken_us;
    return age_us >= 0 && age_us < 1000000 ? taken_us : arrived_us;
}

// Asks for a header with each buffer; without one, takenAt_us() has only the arrival time to go
// by.
const spa_pod *pictureStamps(spa_pod_builder *builder)
{
    return static_cast<const spa_pod *>(spa_pod_builder_add_object(
        builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
        SPA_POD_Id(SPA_META_Header), SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header))));
}

const spa_pod *bufferKinds(spa_pod_builder *builder)
{
    // The kinds are given as bits, one for each memory type accepted: a shared file descriptor or
    // a plain pointer.
    return static_cast<const spa_pod *>(spa_pod_builder_add_object(
        builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
}

} // namespace

// PipeWire calls plain function pointers, so these are static; self is the object that start()
// registered with the listener.
struct PipeWireStream::StreamEvents {
    static void stateChanged(void *self, pw_stream_state, pw_stream_state state, const char *error)
    {
        if (state == PW_STREAM_STATE_ERROR)
            static_cast<PipeWireStream *>(self)->end(
                QStringLiteral("the desktop's stream failed: %1")
                    .arg(QString::fromUtf8(error ? error : "no reason given")));
        else if (state == PW_STREAM_STATE_UNCONNECTED)
            static_cast<PipeWireStream *>(self)->end(
                QStringLiteral("the desktop ended its stream"));
    }

    static void paramChanged(void *self, uint32_t id, const spa_pod *param)
    {
        // A null param means the format was cleared and brings nothing to read.
        if (id == SPA_PARAM_Format && param)
            static_cast<PipeWireStream *>(self)->negotiated(param);
    }

    static void process(void *self)
    {
        auto *frames = static_cast<PipeWireStream *>(self);
        // With three buffers queued, the first two go straight back and the third is copied.
        pw_buffer *newest = nullptr;
        // Only the newest picture matters; older queued ones go back at once.
        while (pw_buffer *buffer = pw_stream_dequeue_buffer(frames->m_stream)) {
            if (newest)
                pw_stream_queue_buffer(frames->m_stream, newest);
            newest = buffer;
        }
        if (!newest)
            return;
        const spa_data &data = newest->buffer->datas[0];
        // An empty or corrupted chunk holds no new picture, so the previous one stays the latest.
        if (data.data && data.chunk && data.chunk->size > 0 &&
            !(data.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED))
            frames->take(static_cast<const uchar *>(data.data) + data.chunk->offset,
                         data.chunk->stride, int(data.chunk->size), takenAt_us(newest));
        else if (data.type == SPA_DATA_DmaBuf)
            frames->end(QStringLiteral("the desktop sends its picture only as GPU buffers "
                                       "(DMA-BUF), which this program cannot read"));
        // Given back only after take() has copied the pixels, as the desktop may write into the
        // buffer again from here on. A buffer that was not returned would be lost to the stream.
        pw_stream_queue_buffer(frames->m_stream, newest);
    }
};

// C linkage keeps the name unmangled, so that it can be resolved by its plain text.
extern "C" PipeWireFrames *mirelcap_pipewire_connect(int fd, uint node,
                                                     std::function<void()> *firstPicture,
                                                     std::function<void(QString)> *ended,
                                                     QString *error)
{
    std::unique_ptr<PipeWireStream> frames(
        new PipeWireStream(std::move(*firstPicture), std::move(*ended)));
    // On failure the unique_ptr destroys the half-started object, and with it whatever start() had
    // already made.
    if (!frames->start(fd, node, error))
        return nullptr;
    return frames.release();
}

PipeWireStream::PipeWireStream(std::function<void()> firstPicture,
                               std::function<void(QString)> ended)
    : m_onFirstPicture(std::move(firstPicture)), m_onEnded(std::move(ended)),
      m_listener(std::make_unique<spa_hook>())
{
    // Has to come before the other PipeWire calls, which start() makes.
    pw_init(nullptr, nullptr);
}

PipeWireStream::~PipeWireStream()
{
    // The thread stops first, so that it runs no callback during the teardown. Then each object
    // goes before the one it was built on: stream, core, context, loop. The checks allow for a
    // start() that gave up part-way.
    if (m_loop)
        pw_thread_loop_stop(m_loop);
    if (m_stream)
        pw_stream_destroy(m_stream);
    if (m_core)
        pw_core_disconnect(m_core);
    if (m_context)
        pw_context_destroy(m_context);
    if (m_loop)
        pw_thread_loop_destroy(m_loop);
}

bool PipeWireStream::start(int fd, uint node, QString *error)
{
    // Static because the listener keeps a pointer to this table for as long as the stream lives.
    static const pw_stream_events events = [] {
        pw_stream_events e{};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.state_changed = &StreamEvents::stateChanged;
        e.param_changed = &StreamEvents::paramChanged;
        e.process = &StreamEvents::process;
        return e;
    }();
    m_loop = pw_thread_loop_new("mirelcap-screen", nullptr);
    m_context = m_loop ? pw_context_new(pw_thread_loop_get_loop(m_loop), nullptr, 0) : nullptr;
    if (!m_context) {
        ::close(fd);
        *error = QStringLiteral("PipeWire could not be started in the program");
        return false;
    }
    pw_thread_loop_lock(m_loop);
    // From here the descriptor belongs to PipeWire, which closes it on failure as well; only the
    // earlier exit closes it by hand.
    m_core = pw_context_connect_fd(m_context, fd, nullptr, 0);
    if (m_core) {
        m_stream =
            pw_stream_new(m_core, "Mirelcap",
                          pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                            "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    }
    bool connected = false;
    if (m_stream) {
        pw_stream_add_listener(m_stream, m_listener.get(), &events, this);
        uint8_t space[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(space, sizeof space);
        const spa_pod *params[] = {formatOffer(&builder)};
        // MAP_BUFFERS makes the shared memory readable through data.data. Without the real-time
        // flag, process() is called on the loop's thread and not on a data thread, so it may take
        // a lock and allocate.
        connected = pw_stream_connect(
                        m_stream, PW_DIRECTION_INPUT, node,
                        pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
                        params, 1) == 0;
    }
    pw_thread_loop_unlock(m_loop);
    if (!connected) {
        *error = QStringLiteral("the desktop's PipeWire stream could not be opened");
        return false;
    }
    // Started last, so that callbacks on the thread find the stream and its listener in place.
    pw_thread_loop_start(m_loop);
    return true;
}

void PipeWireStream::negotiated(const spa_pod *format)
{
    spa_video_info_raw info{};
    if (spa_format_video_raw_parse(format, &info) < 0 ||
        imageFormat(info.format) == QImage::Format_Invalid) {
        end(QStringLiteral("the desktop's picture format is not one this program reads"));
        return;
    }
    m_format = imageFormat(info.format);
    m_size = QSize(int(info.size.width), int(info.size.height));
    uint8_t space[512];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(space, sizeof space);
    const spa_pod *params[] = {bufferKinds(&builder), pictureStamps(&builder)};
    // Buffers are settled only once the format is known; this answer lets the desktop go on and
    // allocate them.
    pw_stream_update_params(m_stream, params, 2);
}

void PipeWireStream::take(const uchar *pixels, int stride, int dataSize, qint64 takenAt_us)
{
    // The last row may come without its padding. For 100 by 10 pixels and a stride of 512, that
    // takes 512 * 9 + 400 = 5008 bytes, not 5120; with fewer, the copy would read past the buffer.
    if (m_format == QImage::Format_Invalid || m_size.isEmpty() || stride <= 0 ||
        dataSize < stride * (m_size.height() - 1) + m_size.width() * 4)
        return;
    bool first = false;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // The picture is written in place unless a reader still holds it.
        if (!m_latest.image.isDetached() || m_latest.image.size() != m_size ||
            m_latest.image.format() != m_format)
            m_latest.image = QImage(m_size, m_format);
        // Copied row by row because the desktop's stride may include padding that the QImage does
        // not have.
        const int rowBytes = m_size.width() * 4;
        for (int row = 0; row < m_size.height(); ++row)
            std::memcpy(m_latest.image.scanLine(row), pixels + row * stride, size_t(rowBytes));
        m_latest.takenAt_us = takenAt_us;
        // The first picture gets number 1, so 0 means that none has come yet. The callback waits
        // until the lock is released, as it may call latest().
        first = m_latest.number++ == 0;
    }
    if (first && m_onFirstPicture)
        m_onFirstPicture();
}

void PipeWireStream::end(const QString &reason)
{
    {
        // Only the first reason is reported: an error followed by a disconnect gives one call,
        // with the error.
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_ended)
            return;
        m_ended = true;
    }
    if (m_onEnded)
        m_onEnded(reason);
}

PipeWireFrames::Picture PipeWireStream::latest() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // The copy shares its pixels with m_latest. While a reader holds it, take() sees the image is
    // not detached and writes to a new one, so a picture handed out does not change.
    return m_latest;
}

bool PipeWireStream::hasEnded() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_ended;
}
