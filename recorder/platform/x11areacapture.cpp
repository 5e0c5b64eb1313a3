/*
 * Turns the state of one screen area into I420 frames, and only when something there has changed.
 * connect() opens the connection, checks the pixel layout and settles the area before an object
 * exists, so the grab, damage and cursor members start from checked values. On each tick
 * frameIfChanged() sorts the waiting events, asks the damage and the cursor for changes, grabs if
 * needed, then draws the pointer, converts and takes the pointer off again. The grabbed pixels
 * stay between ticks, so a pointer that merely moved costs no new grab.
 */
#include "platform/x11areacapture.h"

#include "platform/i420conversion.h"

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

// The members are built from m_connection, as the parameter has been moved from by then.
// m_connection is declared first, so it is also destroyed last, after the members that still send
// requests over it.
X11AreaCapture::X11AreaCapture(XcbConnection connection, xcb_window_t root, const QRect &area)
    : m_connection(std::move(connection)), m_area(area), m_grab(m_connection.get(), root, area),
      m_damage(m_connection.get(), root), m_cursor(m_connection.get(), root, area)
{
}

bool X11AreaCapture::broken() const
{
    return xcb_connection_has_error(m_connection.get()) != 0;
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
    // Polling does not block. Each event goes to the damage first and to the cursor only if the
    // damage did not take it; what neither knows is dropped.
    while (const XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(m_connection.get())})
        if (!m_damage.takeEvent(event.get()))
            m_cursor.takeEvent(event.get());
}

PictureFrame X11AreaCapture::frameIfChanged(qint64 tick_us)
{
    takeEvents();
    // Damage first: whatever is drawn after it is subtracted shows in the
    // next tick's report even when this grab caught it already.
    const bool drawn = m_damage.drawnWithin(m_area);
    // Called even when drawn is already true: draw() below relies on the position and image that
    // update() stores.
    const bool pointerChanged = m_cursor.update();
    PictureFrame frame;
    if (drawn || m_grabDue) {
        frame.capturedAt_us = PictureFrame::now_us();
        // A failed grab is tried again next tick: its damage is gone.
        m_grabDue = !m_grab.grab();
        if (m_grabDue)
            return PictureFrame();
    } else if (pointerChanged) {
        // No new grab here: the pixels of the last one are used again with the pointer in its new
        // place. m_grabDue starts true and stays so until a grab succeeds, so there is a picture
        // by now.
        frame.capturedAt_us = tick_us;
    } else {
        return PictureFrame();
    }
    uchar *picture = m_grab.pixels();
    const int stride = m_grab.stride();
    m_cursor.draw(picture, stride);
    frame.pixels = I420Conversion::fromBgra(picture, stride, m_area.width(), m_area.height());
    // Must follow the conversion and come before the next update(), or the old pointer would
    // remain in pixels that later frames reuse.
    m_cursor.restore(picture, stride);
    frame.width = m_area.width();
    frame.height = m_area.height();
    return frame;
}
