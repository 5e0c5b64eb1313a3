#include "platform/displaysession.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

bool DisplaySession::isWayland()
{
    // Login managers set the type; a compositor names its socket even when
    // the type was lost on the way (a terminal started by hand, sudo).
    return qEnvironmentVariable("XDG_SESSION_TYPE")
                   .compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0 ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

namespace
{

bool desktopIs(const char *name)
{
    // A list such as "ubuntu:GNOME".
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return desktops.contains(QLatin1String(name), Qt::CaseInsensitive);
}

} // namespace

bool DisplaySession::isGnome()
{
    return desktopIs("GNOME");
}

bool DisplaySession::isKde()
{
    return desktopIs("KDE");
}
