#include "platform/globalkeygrab.h"

// Pitfalls of global keys on X11:
// - A passive grab matches the modifier state exactly, so NumLock or CapsLock
//   being on would hide the key: each key is grabbed four times, with none,
//   either and both lock bits, and presses are matched with the locks masked off.
// - NumLock has no fixed bit; it is whichever ModN the server maps it to.
// - A key another client already grabbed fails with BadAccess; that only shows
//   through a checked request, and the grabs made so far are then undone.
// - One keysym may sit on several keycodes; all of them are grabbed.
// - A held key repeats as further presses (Qt asks the server for repeats
//   without releases in between); only the first press of a hold counts, or
//   holding the pause key would pause and continue many times a second.
// - The server lets a client grab its own grab again, so two grabs of one key
//   inside this process would both fire; the second one is refused here.

#include <QX11Info>
#include <Qt>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <utility>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace
{

// The (keycode, modifier mask) pairs this process holds.
std::set<std::pair<xcb_keycode_t, uint16_t>> g_heldByUs;

struct FreeDeleter {
    void operator()(void *pointer) const { std::free(pointer); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

struct KeySymbolsDeleter {
    void operator()(xcb_key_symbols_t *symbols) const { xcb_key_symbols_free(symbols); }
};

xcb_keysym_t toKeySym(int key)
{
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 0xffbe + (key - Qt::Key_F1);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'a' + (key - Qt::Key_A);
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || key == Qt::Key_Space || key == Qt::Key_Asterisk ||
        key == Qt::Key_Plus || key == Qt::Key_Comma || key == Qt::Key_Minus || key == Qt::Key_Slash)
        return xcb_keysym_t(key);
    switch (key) {
    case Qt::Key_Escape:
        return 0xff1b;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 0xff09;
    case Qt::Key_Backspace:
        return 0xff08;
    case Qt::Key_Return:
        return 0xff0d;
    case Qt::Key_Enter:
        return 0xff8d;
    case Qt::Key_Insert:
        return 0xff63;
    case Qt::Key_Delete:
        return 0xffff;
    case Qt::Key_Pause:
        return 0xff13;
    case Qt::Key_Print:
        return 0xff61;
    case Qt::Key_Clear:
        return 0xff0b;
    case Qt::Key_Home:
        return 0xff50;
    case Qt::Key_End:
        return 0xff57;
    case Qt::Key_Left:
        return 0xff51;
    case Qt::Key_Up:
        return 0xff52;
    case Qt::Key_Right:
        return 0xff53;
    case Qt::Key_Down:
        return 0xff54;
    case Qt::Key_PageUp:
        return 0xff55;
    case Qt::Key_PageDown:
        return 0xff56;
    default:
        return 0;
    }
}

uint16_t toModifierMask(int modifiers)
{
    uint16_t mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

// The modifier bit the server gives NumLock, 0 when it has none.
uint16_t numLockMask(xcb_connection_t *connection, xcb_keycode_t numLock)
{
    XcbReply<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
    if (!mapping)
        return 0;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier)
        for (int i = 0; i < perModifier; ++i)
            if (numLock != 0 && codes[modifier * perModifier + i] == numLock)
                return uint16_t(1u << modifier);
    return 0;
}

} // namespace

GlobalKeyGrab::GlobalKeyGrab(int key, int modifiers) : m_modifiers(toModifierMask(modifiers))
{
    xcb_connection_t *connection = QX11Info::connection();
    const xcb_keysym_t keySym = toKeySym(key);
    if (!connection || keySym == 0)
        return;
    std::unique_ptr<xcb_key_symbols_t, KeySymbolsDeleter> symbols(
        xcb_key_symbols_alloc(connection));
    if (!symbols)
        return;
    std::unique_ptr<xcb_keycode_t, FreeDeleter> keycodes(
        xcb_key_symbols_get_keycode(symbols.get(), keySym));
    std::unique_ptr<xcb_keycode_t, FreeDeleter> numLockCodes(
        xcb_key_symbols_get_keycode(symbols.get(), 0xff7f /* Num_Lock */));
    const uint16_t numLock =
        numLockMask(connection, numLockCodes ? numLockCodes.get()[0] : xcb_keycode_t(0));
    m_lockMask = uint16_t(numLock | XCB_MOD_MASK_LOCK);
    std::vector<uint16_t> lockVariants{0, XCB_MOD_MASK_LOCK};
    if (numLock != 0)
        lockVariants.insert(lockVariants.end(), {numLock, uint16_t(numLock | XCB_MOD_MASK_LOCK)});

    for (const xcb_keycode_t *code = keycodes.get(); code && *code != XCB_NO_SYMBOL; ++code) {
        m_keycodes.push_back(*code);
        for (const uint16_t locks : lockVariants) {
            if (!grab(connection, *code, uint16_t(m_modifiers | locks))) {
                ungrab();
                m_keycodes.clear();
                return;
            }
        }
    }
}

bool GlobalKeyGrab::grab(xcb_connection_t *connection, unsigned char keycode, unsigned short mask)
{
    if (g_heldByUs.count({keycode, mask}) != 0)
        return false;
    // BadAccess (10) means another client holds the key; any other error
    // leaves it just as unusable.
    XcbReply<xcb_generic_error_t> error(xcb_request_check(
        connection, xcb_grab_key_checked(connection, 1, QX11Info::appRootWindow(), mask, keycode,
                                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
    if (error)
        return false;
    m_grabbed.push_back({keycode, mask});
    g_heldByUs.insert({keycode, mask});
    return true;
}

GlobalKeyGrab::~GlobalKeyGrab()
{
    ungrab();
}

void GlobalKeyGrab::ungrab()
{
    xcb_connection_t *connection = QX11Info::connection();
    if (!connection || m_grabbed.empty())
        return;
    const xcb_window_t root = QX11Info::appRootWindow();
    for (const Grab &grab : m_grabbed) {
        xcb_ungrab_key(connection, grab.keycode, root, grab.modifiers);
        g_heldByUs.erase({grab.keycode, grab.modifiers});
    }
    xcb_flush(connection);
    m_grabbed.clear();
}

bool GlobalKeyGrab::isPress(const QByteArray &eventType, const void *message) const
{
    if (m_grabbed.empty() || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const uint8_t type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto *key = static_cast<const xcb_key_press_event_t *>(message);
    if (std::find(m_keycodes.begin(), m_keycodes.end(), key->detail) == m_keycodes.end())
        return false;
    if (type == XCB_KEY_RELEASE) {
        m_held = false;
        return false;
    }
    const uint16_t relevant =
        XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
    if ((key->state & relevant & ~m_lockMask) != m_modifiers)
        return false;
    // A release lost to a focus change must not silence the key for good:
    // repeats follow each other far faster than this.
    constexpr xcb_timestamp_t kRepeatGap_ms = 1000;
    const bool repeat = m_held && key->time - m_lastPress < kRepeatGap_ms;
    m_held = true;
    m_lastPress = key->time;
    return !repeat;
}
