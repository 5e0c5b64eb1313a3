// A desktop's screen-cast stream whose screen stands still: a PipeWire video
// source that offers its picture's format and sends no picture. It prints
// "node <id>" once the stream is up; the end of its input ends the stream.
// Usage: stillsource WIDTH HEIGHT (PipeWire's environment names the server).
#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>

#include <cstdio>
#include <cstdlib>

namespace
{

struct Source {
    pw_stream *stream = nullptr;
    spa_hook listener{};
    // The stream can move between paused and streaming repeatedly; this keeps the node line to
    // one.
    bool announced = false;
};

// Called on the loop's thread, with the Source given to pw_stream_add_listener() as data. The id
// is printed from PAUSED on, when the stream has its node on the server.
void stateChanged(void *data, pw_stream_state, pw_stream_state state, const char *)
{
    auto *source = static_cast<Source *>(data);
    if ((state == PW_STREAM_STATE_PAUSED || state == PW_STREAM_STATE_STREAMING) &&
        !source->announced) {
        source->announced = true;
        std::printf("node %u\n", pw_stream_get_node_id(source->stream));
        // Standard output into a pipe is buffered in blocks, so without the flush a reader waiting
        // for the id would not get it while the program runs.
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: stillsource WIDTH HEIGHT\n");
        return 2;
    }
    pw_init(&argc, &argv);
    pw_thread_loop *loop = pw_thread_loop_new("stillsource", nullptr);
    pw_context *context = pw_context_new(pw_thread_loop_get_loop(loop), nullptr, 0);
    pw_core *core = pw_context_connect(context, nullptr, 0);
    if (!core) {
        std::fprintf(stderr, "stillsource: no PipeWire server\n");
        return 1;
    }
    // The listener keeps a pointer to this table rather than a copy, so it must outlive the
    // stream; static storage sees to that.
    static const pw_stream_events events = [] {
        pw_stream_events e{};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.state_changed = &stateChanged;
        return e;
    }();
    Source source;
    pw_thread_loop_lock(loop);
    source.stream = pw_stream_new(core, "still screen",
                                  pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source",
                                                    PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    pw_stream_add_listener(source.stream, &source.listener, &events, &source);
    uint8_t space[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(space, sizeof space);
    const spa_rectangle size =
        SPA_RECTANGLE(uint32_t(std::atoi(argv[1])), uint32_t(std::atoi(argv[2])));
    // A rate of 0/1 is how PipeWire formats express a variable frame rate, which fits a source
    // that sends no frames.
    const spa_fraction rate = SPA_FRACTION(0, 1);
    const spa_pod *params[] = {static_cast<const spa_pod *>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
        SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype,
        SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_Id(SPA_VIDEO_FORMAT_BGRx), SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&size),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&rate)))};
    // The format in params lies in the local buffer space, which has to be valid during this call.
    pw_stream_connect(source.stream, PW_DIRECTION_OUTPUT, PW_ID_ANY, PW_STREAM_FLAG_DRIVER, params,
                      1);
    pw_thread_loop_unlock(loop);
    pw_thread_loop_start(loop);

    // Still until its input ends.
    while (std::getchar() != EOF) {
    }
    // Stopping joins the loop's thread, so stateChanged() can no longer run while its stream is
    // destroyed. The rest goes in reverse order of creation, each object before the one it was
    // made from.
    pw_thread_loop_stop(loop);
    pw_stream_destroy(source.stream);
    pw_core_disconnect(core);
    pw_context_destroy(context);
    pw_thread_loop_destroy(loop);
    return 0;
}
