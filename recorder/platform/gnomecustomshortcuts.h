#pragma once

#include <QKeySequence>
#include <QList>
#include <QStringList>

// GNOME's own custom keyboard shortcuts: the settings daemon runs a command
// for each key listed in its media-keys settings, in any session, Wayland
// included. Entries of other programs and of the user are never touched.
class GnomeCustomShortcuts
{
public:
    struct Shortcut {
        QString id;
        QString name;
        // The program and its arguments.
        QStringList command;
        QKeySequence key;
    };

    // Whether the settings daemon's schemas are installed here.
    static bool isAvailable();
    // Adds the shortcuts to the end of the list, or rewrites those of ours
    // already in it. False when the schemas are missing.
    static bool add(const QList<Shortcut> &shortcuts);
    // Whether every one of these shortcuts of ours is in the list.
    static bool areListed(const QStringList &ids);
};
