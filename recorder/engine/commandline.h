#pragma once

#include "engine/hotkeyaction.h"

#include <QString>
#include <QStringList>
#include <optional>

// The recorder's command line: "--start", "--stop" or "--pause" ask the
// running recorder to do what that hotkey does, so a desktop whose keys the
// recorder cannot grab can bind its own shortcuts to them. Other words (the
// elevated relaunch's "runas") are left to start-up.
class CommandLine
{
public:
    explicit CommandLine(const QStringList &arguments);

    // Empty when the line was understood.
    QString errorText() const { return m_error; }
    bool helpRequested() const { return m_help; }
    QString helpText() const { return m_helpText; }
    std::optional<HotkeyAction> action() const { return m_action; }
    // The option that names the action, such as "--stop".
    static QString optionOf(HotkeyAction action);

private:
    QString m_error;
    bool m_help = false;
    QString m_helpText;
    std::optional<HotkeyAction> m_action;
};
