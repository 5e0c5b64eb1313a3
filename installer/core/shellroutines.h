#pragma once

#include <QString>

// Opens path with the desktop's handler for it; failures are swallowed.
void ShellOpenFile(const QString &path);
// Opens a web address (or file) with the desktop's handler.
void OpenInShell(const QString &target);
// Tells the desktop that applications or associations changed: refreshes the
// desktop-entry and MIME databases when those tools are installed, waiting
// for each a few seconds at most: a window calls it (and the registrations
// that call it) in the background.
void NotifyShellChanged();

// Shortcuts are freedesktop desktop entries ("<name>.desktop") that start
// target with its folder as working folder, with an icon and menu categories
// when given. An empty name becomes target's file name without extension.
// Create* are false when target does not exist or the entry cannot be
// written; Delete* are always true.
QString DesktopShortcutPath(const QString &target, const QString &name);
QString StartMenuShortcutPath(const QString &target, const QString &folder, const QString &name);
bool CreateDesktopShortcut(const QString &target, const QString &name,
                           const QString &icon = QString(), const QString &categories = QString());
bool DeleteDesktopShortcut(const QString &target, const QString &name);
bool CreateStartMenuShortcut(const QString &target, const QString &folder, const QString &name,
                             const QString &icon = QString(),
                             const QString &categories = QString());
bool DeleteStartMenuShortcut(const QString &target, const QString &folder, const QString &name);
