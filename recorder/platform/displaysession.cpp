#include "platform/displaysession.h"

#include <QString>
#include <QtGlobal>

bool DisplaySession::isWayland()
{
    // Login managers set the type; a compositor names its socket even when
    // the type was lost on the way (a terminal started by hand, sudo).
    return qEnvironmentVariable("XDG_SESSION_TYPE")
                   .compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0 ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}
