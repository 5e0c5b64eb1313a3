#pragma once

#include "engine/hotkeyaction.h"
#include "platform/globalshortcutsportal.h"

#include <QObject>
#include <QString>
#include <map>

class QWidget;

// The hotkeys of a Wayland session, where the X key grabs see only keys
// typed into the recorder's own windows. Where the desktop has a global
// shortcuts service the keys are bound there; otherwise the recorder is
// driven through its command line, and the user is told so once: on GNOME
// with the offer of the three keys as the desktop's own custom shortcuts
// running it, elsewhere with where the desktop's settings bind commands.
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
    void onBound(const GlobalShortcutsPortal::Bindings &bindings);
    void useCommandLine();
    void offerCustomShortcuts();
    void tellAboutCommandLine();
    // The key the desktop holds for an action; empty: none.
    QString boundKey(HotkeyAction action) const;
    // The keys the desktop holds, said for the user (and, plain, for the log).
    QString boundKeysText() const;
    QString boundKeysLog() const;
    void setMechanism(Mechanism mechanism);

    QWidget *m_window;
    GlobalShortcutsPortal *m_portal;
    std::map<HotkeyAction, QString> m_keys;
    GlobalShortcutsPortal::Bindings m_bindings;
    bool m_started = false;
    Mechanism m_mechanism = Mechanism::CommandLine;
};
