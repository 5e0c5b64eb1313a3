#pragma once

#include <QKeySequence>
#include <QStringList>

// A key as desktops write shortcuts: its modifiers by the names a desktop
// gives them (for Ctrl, Alt, Shift and Meta, in that order), then the key's
// symbol name ("F6", letters small). Empty for an empty sequence.
namespace ShortcutKeyNames
{

QStringList of(const QKeySequence &sequence, const QStringList &modifierNames);

} // namespace ShortcutKeyNames
