#pragma once

#include "engine/hotkeyaction.h"

#include <QObject>
#include <QString>
#include <array>
#include <memory>

class MyGlobalShortCut;
class QLineEdit;
class QWidget;
class WaylandHotkeys;

// The three global hotkeys of the main window (start, stop, pause): each
// typed into its box (F1 to F12 only, no key serving two actions), grabbed
// on the X server and, in a Wayland session, also bound through the
// desktop. Whichever way a key arrives, triggered() tells its action.
class HotkeySet : public QObject
{
    Q_OBJECT
public:
    struct Box {
        QLineEdit *edit;
        // Its frame, whose tooltip says how keys reach the recorder.
        QWidget *frame;
    };
    // The boxes of start, stop and pause, in the window that owns the set.
    HotkeySet(QWidget *window, const std::array<Box, 3> &boxes);
    ~HotkeySet() override;

    QString key(HotkeyAction action) const;

signals:
    void triggered(HotkeyAction action);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Hotkey {
        HotkeyAction kind;
        QString key;
        Box box;
        std::unique_ptr<MyGlobalShortCut> shortcut;
    };

    void setKey(Hotkey &hotkey, const QString &key);
    bool isInUse(const QString &key) const;
    void startWayland();

    std::array<Hotkey, 3> hotkeys;
    // Only in a Wayland session; made before the keys are set.
    WaylandHotkeys *waylandHotkeys = nullptr;
};
