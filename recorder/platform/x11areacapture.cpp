#include "platform/x11areacapture.h"

#include "platform/i420conversion.h"
#include "platform/monitors.h"

#include <xcb/randr.h>

namespace
{

// Steps through the screens while counting number down; null when the server has fewer screens
// than that.
const xcb_screen_t *screenOf(xcb_connection_t *connection, int number)
{
    auto screen = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (; screen.rem && number > 0; --number)
        xcb_screen_next(&screen);
    return screen.rem ? screen.data : nullptr;
}

// A grab may fail for a moment while the server changes its screen; one
// that keeps failing this long means the picture is gone.
constexpr qint64 kGrabFailingFor_us = 3000000;

} // namespace

std::unique_ptr<X11AreaCapture> X11AreaCapture::connect(const QByteArray &displayName,
                                                        const QRect &area, QString *error)
{
    int screenNumber = 0;
    XcbConnection connection(
        xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber));
    // xcb_connect returns an object even when it fails, so the error state is asked for instead of
    // testing for null.
    if (xcb_connection_has_error(connection.get())) {
        *error = QStringLiteral("cannot connect to the X display \"%1\"")
                     .arg(QString::fromLocal8Bit(displayName.isEmpty() ? qgetenv("DISPLAY")
                                                                       : displayName));
        return nullptr;
    }
    const xcb_screen_t *screen = screenOf(connection.get(), screenNumber);
    if (!screen || !X11ScreenGrab::readsAsBgra(connection.get(), screen)) {
        *error = QStringLiteral("the X screen's pixels are not 32-bit BGRA");
        return nullptr;
    }
    const QRect whole(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    // An area reaching past the edge is cut: 100 pixels wide from x 1900 on a 1920 wide screen
    // leaves 20. One wholly outside becomes empty and is refused below.
    const QRect taken = I420Conversion::evenSized(area.isEmpty() ? whole : area & whole);
    if (taken.isEmpty()) {
        *error = QStringLiteral("the area %1,%2 %3x%4 lies outside the screen")
                     .arg(area.x())
                     .arg(area.y())
                     .arg(area.width())
                     .arg(area.height());
        return nullptr;
    }
    return std::unique_ptr<X11AreaCapture>(
        new X11AreaCapture(std::move(connection), screen->root, taken));
}

X11AreaCapture::X11AreaCapture(XcbConnection connection, xcb_window_t root, const QRect &area)
    : m_connection(std::move(connection)), m_root(root), m_area(area),
      m_grab(m_connection.get(), root, area), m_damage(m_connection.get(), root),
      m_cursor(m_connection.get(), root, area)
{
    // The root window's own size follows the screen's mode; the server also
    // tells it there when a monitor is set or removed. An output turned off
    // while the screen keeps its size comes only as RandR's notices.
    const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection.get(), root, XCB_CW_EVENT_MASK, &events);
    m_shownAtStart = shownOnAMonitor(); // announces the RandR version we speak
    const xcb_query_extension_reply_t *randr =
        xcb_get_extension_data(m_connection.get(), &xcb_randr_id);
    if (randr && randr->present) {
        m_randrEvents = randr->first_event;
        xcb_randr_select_input(m_connection.get(), root,
                               XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE |
                                   XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                   XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    }
    xcb_flush(m_connection.get());
}

bool X11AreaCapture::broken() const
{
    return m_offScreen || m_failing || xcb_connection_has_error(m_connection.get()) != 0;
}

PictureLoss X11AreaCapture::loss() const
{
    if (m_offScreen)
        return PictureLoss::AreaOffScreen;
    return m_failing ? PictureLoss::GrabFailing : PictureLoss::ShareEnded;
}

void X11AreaCapture::screenResized(int width, int height)
{
    // A screen that grows leaves the area where it was.
    if (!QRect(0, 0, width, height).contains(m_area))
        m_offScreen = true;
}

bool X11AreaCapture::shownOnAMonitor() const
{
    // No monitor lit at all is how a lid closes or a mode is being set:
    // the same monitors mostly come back.
    const QList<QRect> monitors = Monitors::list(m_connection.get(), m_root);
    if (monitors.isEmpty())
        return true;
    for (const QRect &monitor : monitors)
        if (monitor.intersects(m_area))
            return true;
    return false;
}

void X11AreaCapture::grabFailed()
{
    // The size may have changed before its notice arrives.
    const XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(
        m_connection.get(), xcb_get_geometry(m_connection.get(), m_root), nullptr));
    if (geometry)
        screenResized(geometry->width, geometry->height);
    const qint64 now_us = PictureFrame::now_us();
    if (m_failingSince_us == 0)
        m_failingSince_us = now_us;
    else if (now_us - m_failingSince_us >= kGrabFailingFor_us)
        m_failing = true;
}

QString X11AreaCapture::description() const
{
    QString text = sharedMemory() ? QStringLiteral("X11, shared memory")
                                  : QStringLiteral("X11, GetImage (no shared memory)");
    if (!damageTracked())
        text += QStringLiteral(", every tick (no Damage)");
    return text;
}

void X11AreaCapture::takeEvents()
{
    while (const XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(m_connection.get())}) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CONFIGURE_NOTIFY) {
            const auto *configure =
                reinterpret_cast<const xcb_configure_notify_event_t *>(event.get());
            if (configure->window == m_root) {
                screenResized(configure->width, configure->height);
                m_monitorsChanged = true;
            }
        } else if (m_randrEvents != 0 && (type == m_randrEvents + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                                          type == m_randrEvents + XCB_RANDR_NOTIFY)) {
            m_monitorsChanged = true;
        } else if (!m_damage.takeEvent(event.get())) {
            m_cursor.takeEvent(event.get());
        }
    }
    // Once for a whole change's notices. Part of the area still shown keeps
    // the recording: the screen still holds all of it, and the user sees
    // what goes on there.
    if (m_monitorsChanged && !m_offScreen) {
        m_monitorsChanged = false;
        if (m_shownAtStart && !shownOnAMonitor())
            m_offScreen = true;
    }
}

PictureFrame X11AreaCapture::frameIfChanged(qint64 tick_us)
{
    takeEvents();
    if (broken())
        return PictureFrame();
    // Damage first: whatever is drawn after it is subtracted shows in the
    // next tick's report even when this grab caught it already.
    const bool drawn = m_damage.drawnWithin(m_area);
    const bool pointerChanged = m_cursor.update();
    PictureFrame frame;
    if (drawn || m_grabDue) {
        frame.capturedAt_us = PictureFrame::now_us();
        // A failed grab is tried again next tick: its damage is gone.
        m_grabDue = !m_grab.grab();
        if (m_grabDue) {
            grabFailed();
            return PictureFrame();
        }
        m_failingSince_us = 0;
    } else if (pointerChanged) {
        frame.capturedAt_us = tick_us;
    } else {
        return PictureFrame();
    }
    uchar *picture = m_grab.pixels();
    const int stride = m_grab.stride();
    m_cursor.draw(picture, stride);
    frame.pixels = I420Conversion::fromBgra(picture, stride, m_area.width(), m_area.height());
    m_cursor.restore(picture, stride);
    frame.width = m_area.width();
    frame.height = m_area.height();
    return frame;
}
