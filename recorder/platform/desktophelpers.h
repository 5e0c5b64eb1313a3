#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QObject;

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
// Told to handler once the session bus has said whether a file manager
// serves there, unless context has gone meanwhile.
void showItemRequest(const QString &path, QObject *context,
                     std::function<void(const ShowItemRequest &)> handler);

void showInFileBrowser(const QString &path);

// The sound settings, on the page of the input devices.
void openSoundSettings();

} // namespace DesktopHelpers
