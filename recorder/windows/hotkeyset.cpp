/*
 * Keeps one key for each of three actions and turns its press into triggered(). Key changes go
 * through setKey(): the constructor uses it for the defaults and eventFilter() for a key typed
 * into a box, and it renews the X grab and passes the key to the Wayland side. That side is
 * started last, once it has been given all three keys.
 */
#include "windows/hotkeyset.h"

#include "platform/displaysession.h"
#include "windows/myglobalshortcut.h"
#include "windows/waylandhotkeys.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace
{

// "F1" … "F12" for those keys, else an empty text.
QString functionKeyText(int key)
{
    if (key < Qt::Key_F1 || key > Qt::Key_F12)
        return {};
    // Qt numbers these keys consecutively: Key_F6 - Key_F1 + 1 is 6, giving "F6".
    return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
}

} // namespace

HotkeySet::HotkeySet(QWidget *window, const std::array<Box, 3> &boxes)
    : QObject(window), hotkeys{Hotkey{HotkeyAction::Start, QStringLiteral("F6"), boxes[0], nullptr},
                               Hotkey{HotkeyAction::Stop, QStringLiteral("F7"), boxes[1], nullptr},
                               Hotkey{HotkeyAction::Pause, QStringLiteral("F8"), boxes[2], nullptr}}
{
    if (DisplaySession::isWayland())
        waylandHotkeys = new WaylandHotkeys(window);
    for (Hotkey &hotkey : hotkeys) {
        hotkey.box.edit->setText(hotkey.key);
        hotkey.box.edit->installEventFilter(this);
        setKey(hotkey, hotkey.key);
    }
    startWayland();
}

HotkeySet::~HotkeySet() = default;

QString HotkeySet::key(HotkeyAction action) const
{
    for (const Hotkey &hotkey : hotkeys)
        if (hotkey.kind == action)
            return hotkey.key;
    return {};
}

void HotkeySet::setKey(Hotkey &hotkey, const QString &key)
{
    hotkey.key = key;
    // The old key is released before the new one is grabbed.
    hotkey.shortcut.reset();
    // Assignment alone would build the new grab before destroying the old one, hence the reset
    // above; the old object's connection goes with it.
    hotkey.shortcut = std::make_unique<MyGlobalShortCut>(key);
    connect(hotkey.shortcut.get(), &MyGlobalShortCut::activated, this,
            [this, kind = hotkey.kind] { emit triggered(kind); });
    if (waylandHotkeys)
        waylandHotkeys->setKey(hotkey.kind, key);
}

void HotkeySet::startWayland()
{
    // The X key grabs stay: they still work in the recorder's own windows.
    if (!waylandHotkeys)
        return;
    connect(waylandHotkeys, &WaylandHotkeys::actionRequested, this, &HotkeySet::triggered);
    connect(waylandHotkeys, &WaylandHotkeys::mechanismChanged, this, [this] {
        for (const Hotkey &hotkey : hotkeys)
            hotkey.box.frame->setToolTip(waylandHotkeys->mechanismText());
    });
    // Started after both connections, so a signal sent during start() is not lost.
    waylandHotkeys->start();
}

bool HotkeySet::isInUse(const QString &key) const
{
    // The box's own key counts too, so typing it again changes nothing and keeps the grab.
    for (const Hotkey &hotkey : hotkeys)
        if (hotkey.key == key)
            return true;
    return false;
}

bool HotkeySet::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    for (Hotkey &hotkey : hotkeys) {
        if (hotkey.box.edit != watched)
            continue;
        // Only F1 to F12 can be typed here, and no key serves two actions.
        const QString key = functionKeyText(static_cast<QKeyEvent *>(event)->key());
        if (!key.isEmpty() && !isInUse(key)) {
            hotkey.box.edit->setText(key);
            setKey(hotkey, key);
        }
        // Consumed even when refused, so the line edit types nothing itself: with the defaults, F7
        // in the start box is ignored, while F9 replaces F6.
        return true;
    }
    return QObject::eventFilter(watched, event);
}
