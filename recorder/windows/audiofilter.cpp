#include "windows/audiofilter.h"

#include <QCoreApplication>
#include <QStringList>

bool isElevatedRelaunch()
{
    const QStringList arguments = QCoreApplication::arguments();
    return arguments.size() >= 2 && arguments.at(1) == QLatin1String("runas");
}

// Not yet wired to the sound server.
bool registerAudioFilter(bool)
{
    return false;
}
