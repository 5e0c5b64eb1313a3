/*
 * Splits the first key combination of a sequence into the caller's modifier names and the key's
 * own name.
 */
#include "platform/shortcutkeynames.h"

QStringList ShortcutKeyNames::of(const QKeySequence &sequence, const QStringList &modifierNames)
{
    if (sequence.isEmpty())
        return {};
    // Later combinations are ignored. Ctrl+Shift+A gives the first and third modifier names, then
    // "a".
    const int combined = sequence[0];
    const int modifiers[] = {Qt::ControlModifier, Qt::AltModifier, Qt::ShiftModifier,
                             Qt::MetaModifier};
    QStringList names;
    for (int i = 0; i < 4; ++i)
        if (combined & modifiers[i])
            names << modifierNames.value(i);
    const QString key = QKeySequence(combined & ~int(Qt::KeyboardModifierMask))
                            .toString(QKeySequence::PortableText);
    // Keyboard symbol names of letters are small.
    return names << (key.size() == 1 ? key.toLower() : key);
}
