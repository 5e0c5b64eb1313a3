#pragma once

#include "platform/areacapture.h"
#include "platform/x11cursor.h"
#include "platform/x11damage.h"
#include "platform/x11screengrab.h"

#include <QByteArray>
#include <QString>
#include <memory>

// One area of an X screen, over a connection of its own: a frame whenever
// something was drawn inside it or the pointer changed there. The picture is
// lost when the screen shrinks from under the area, or when no monitor shows
// any of it any more. Used by one thread at a time.
class X11AreaCapture : public AreaCapture
{
public:
    // displayName as in $DISPLAY (empty: $DISPLAY itself); area in screen
    // pixels, empty for the whole screen, clamped to the screen and cut to
    // an even size. Null with the reason in *error when it cannot.
    static std::unique_ptr<X11AreaCapture> connect(const QByteArray &displayName, const QRect &area,
                                                   QString *error);

    bool sharedMemory() const { return m_grab.sharedMemory(); }
    bool damageTracked() const { return m_damage.available(); }

    PictureFrame frameIfChanged(qint64 tick_us) override;
    void takeNextPicture() override { m_grabDue = true; }
    bool broken() const override;
    PictureLoss loss() const override;
    QString description() const override;

private:
    X11AreaCapture(XcbConnection connection, xcb_window_t root, const QRect &area);
    void takeEvents();
    // Whether the area lies on a screen of this size; notes when it does not.
    void screenResized(int width, int height);
    // Whether a monitor shows a part of the area; also when the server names none.
    bool shownOnAMonitor() const;
    void grabFailed();

    XcbConnection m_connection;
    xcb_window_t m_root;
    QRect m_area;
    X11ScreenGrab m_grab;
    X11Damage m_damage;
    X11Cursor m_cursor;
    // The first of RandR's events on this connection; 0 without RandR.
    uint8_t m_randrEvents = 0;
    // An area that lay on no monitor as it started was chosen so: no change ends it.
    bool m_shownAtStart = true;
    bool m_monitorsChanged = false;
    bool m_grabDue = true;
    bool m_offScreen = false;
    // Since when every grab failed although the area lies on the screen; 0: the last one worked.
    qint64 m_failingSince_us = 0;
    bool m_failing = false;
};
