#pragma once

#include "engine/hotkeyaction.h"

#include <QObject>
#include <QString>
#include <map>

class GlobalShortcutsPortal;
class QWidget;

// The hotkeys of a Wayland session, where the X key grabs see only keys
// typed into the recorder's own windows. Where the desktop has a global
// shortcuts service the keys are bound there; otherwise the recorder is
// driven through its command line, and on GNOME the user is offered, once,
// the three keys as the desktop's own custom shortcuts running it.
class WaylandHotkeys : public QObject
{
    Q_OBJECT
public:
    // Which way the keys reach the recorder.
    enum class Mechanism { CommandLine, DesktopPortal, DesktopCustomShortcuts };

    // Dialogs are shown over the given window.
    explicit WaylandHotkeys(QWidget *window);
    ~WaylandHotkeys() override;

    // The key of an action as the main window sets it. The first call for
    // each action comes before start().
    void setKey(HotkeyAction action, const QString &key);
    void start();

    Mechanism mechanism() const { return m_mechanism; }
    // What is in force, said for the user.
    QString mechanismText() const;

signals:
    void actionRequested(HotkeyAction action);
    void mechanismChanged();

private:
    void bindThroughPortal();
    void useCommandLine();
    void offerCustomShortcuts();
    void setMechanism(Mechanism mechanism);

    QWidget *m_window;
    GlobalShortcutsPortal *m_portal;
    std::map<HotkeyAction, QString> m_keys;
    bool m_started = false;
    Mechanism m_mechanism = Mechanism::CommandLine;
};
