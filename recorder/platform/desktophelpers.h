#pragma once

#include <QString>
#include <QStringList>

// Small services of the desktop, started detached and not observed.
namespace DesktopHelpers
{

// How a file is shown in the file browser: the file manager's
// org.freedesktop.FileManager1.ShowItems call on the session bus when one
// serves it, else a program (xdg-open on the file's folder).
struct ShowItemRequest {
    bool viaDBus = false;
    QString uri;
    QString program;
    QStringList arguments;
};
ShowItemRequest showItemRequest(const QString &path);

void showInFileBrowser(const QString &path);

// The sound settings, on the page of the input devices.
void openSoundSettings();

} // namespace DesktopHelpers
