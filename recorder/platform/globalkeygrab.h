#pragma once

#include <QByteArray>
#include <vector>

struct xcb_connection_t;

// A key (a Qt key code with Qt modifier bits) grabbed on the whole display,
// whatever window has the focus. Released on destruction.
class GlobalKeyGrab
{
public:
    GlobalKeyGrab(int key, int modifiers);
    ~GlobalKeyGrab();
    GlobalKeyGrab(const GlobalKeyGrab &) = delete;
    GlobalKeyGrab &operator=(const GlobalKeyGrab &) = delete;

    // False when the key has no place on the keyboard or another program holds it.
    bool isGrabbed() const { return !m_grabbed.empty(); }

    // True when a native event of the application is a press of this key; a
    // held key's repeats are not.
    bool isPress(const QByteArray &eventType, const void *message) const;

private:
    struct Grab {
        unsigned char keycode;
        unsigned short modifiers;
    };
    bool grab(xcb_connection_t *connection, unsigned char keycode, unsigned short mask);
    void ungrab();

    std::vector<Grab> m_grabbed;
    std::vector<unsigned char> m_keycodes;
    unsigned short m_modifiers = 0;
    unsigned short m_lockMask = 0;
    // The key is down (a press seen, its release not yet), and when it went.
    mutable bool m_held = false;
    mutable unsigned int m_lastPress = 0;
};
