/*
 * Copies an area of the root window into memory the caller can read and write. The constructor
 * tries to set up a shared segment; grab() then has the server write into it, or fetches an
 * ordinary image reply when there is no segment. Either way m_pixels moves only after a successful
 * grab. readsAsBgra() is a separate check to be made before building a grabber, as grab() does not
 * look at the pixel layout.
 */
#include "platform/x11screengrab.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>

// A SysV segment the server has attached for our connection. It is marked
// for removal as soon as the server holds it, so a crash on either side
// leaves nothing behind.
class SharedSegment
{
public:
    static std::unique_ptr<SharedSegment> attach(xcb_connection_t *connection, size_t size);
    // Detaches the server's side first; our own mapping goes afterwards, when m_mapping is
    // destroyed.
    ~SharedSegment()
    {
        xcb_shm_detach(m_connection, id);
        xcb_flush(m_connection);
    }

    const xcb_shm_seg_t id;
    uchar *data() const { return static_cast<uchar *>(m_mapping.get()); }

private:
    struct Unmap {
        void operator()(void *address) const { shmdt(address); }
    };
    using Mapping = std::unique_ptr<void, Unmap>;

    SharedSegment(xcb_connection_t *connection, xcb_shm_seg_t segment, Mapping mapping)
        : id(segment), m_connection(connection), m_mapping(std::move(mapping))
    {
    }

    xcb_connection_t *m_connection;
    Mapping m_mapping;
};

std::unique_ptr<SharedSegment> SharedSegment::attach(xcb_connection_t *connection, size_t size)
{
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_shm_id);
    if (!extension || !extension->present)
        return nullptr;
    const XcbReply<xcb_shm_query_version_reply_t> version(
        xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr));
    if (!version)
        return nullptr;
    const int shmId = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (shmId < 0)
        return nullptr;
    void *address = shmat(shmId, nullptr, 0);
    // shmat reports failure as -1, not null. Turned into null, it keeps the deleter from running
    // on an address that was never mapped.
    Mapping mapping(address == reinterpret_cast<void *>(-1) ? nullptr : address);
    const xcb_shm_seg_t segment = xcb_generate_id(connection);
    // A server on another machine sees no such segment and refuses it.
    const XcbReply<xcb_generic_error_t> refused(
        mapping ? xcb_request_check(connection,
                                    xcb_shm_attach_checked(connection, segment, shmId, false))
                : nullptr);
    // The checked attach above has waited for the server's answer, so the server already holds the
    // segment or has refused it. Removal takes effect once the last side detaches, and running it
    // on the failure paths too leaves no segment over.
    shmctl(shmId, IPC_RMID, nullptr);
    if (!mapping || refused)
        return nullptr;
    return std::unique_ptr<SharedSegment>(
        new SharedSegment(connection, segment, std::move(mapping)));
}

// stride() reads m_area, so m_area has to stay declared before m_segment. An area of 640x480 needs
// 2560 * 480 = 1228800 bytes.
X11ScreenGrab::X11ScreenGrab(xcb_connection_t *connection, xcb_window_t root, const QRect &area)
    : m_connection(connection), m_root(root), m_area(area),
      m_segment(SharedSegment::attach(connection, size_t(stride()) * size_t(area.height())))
{
}

X11ScreenGrab::~X11ScreenGrab() = default;

bool X11ScreenGrab::readsAsBgra(xcb_connection_t *connection, const xcb_screen_t *screen)
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    bool fourBytes = false;
    for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem;
         xcb_format_next(&format))
        if (format.data->depth == screen->root_depth)
            fourBytes = format.data->bits_per_pixel == 32;
    for (auto depth = xcb_screen_allowed_depths_iterator(screen); depth.rem; xcb_depth_next(&depth))
        for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
             xcb_visualtype_next(&visual))
            if (visual.data->visual_id == screen->root_visual)
                return fourBytes && visual.data->red_mask == 0xff0000 &&
                       visual.data->green_mask == 0xff00 && visual.data->blue_mask == 0xff;
    return false;
}

bool X11ScreenGrab::grab()
{
    const auto x = int16_t(m_area.x());
    const auto y = int16_t(m_area.y());
    const auto width = uint16_t(m_area.width());
    const auto height = uint16_t(m_area.height());
    if (m_segment) {
        // The reply comes once the server has written the picture, so waiting for it also makes
        // the segment's contents complete.
        const XcbReply<xcb_shm_get_image_reply_t> image(xcb_shm_get_image_reply(
            m_connection,
            xcb_shm_get_image(m_connection, m_root, x, y, width, height, ~0u,
                              XCB_IMAGE_FORMAT_Z_PIXMAP, m_segment->id, 0),
            nullptr));
        if (image)
            m_pixels = m_segment->data();
        return image != nullptr;
    }
    XcbReply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        m_connection,
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, x, y, width, height, ~0u),
        nullptr));
    // A reply too short for all rows is refused before m_image is replaced, so the earlier picture
    // and the pointer to it stay valid.
    if (!image || xcb_get_image_data_length(image.get()) < stride() * m_area.height())
        return false;
    // m_image owns the bytes m_pixels points into, so the two have to change together.
    m_image = std::move(image);
    m_pixels = xcb_get_image_data(m_image.get());
    return true;
}
