/*
 * Cleans the process's XDG variables: a single-folder variable with a relative value is unset,
 * while a list loses only its relative and empty entries.
 */
#include "platform/xdgenvironment.h"

#include <QByteArray>
#include <QList>

void XdgEnvironment::ignoreRelativeValues()
{
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                             "XDG_RUNTIME_DIR"}) {
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty() && !value.startsWith('/'))
            qunsetenv(name);
    }
    for (const char *name : {"XDG_DATA_DIRS", "XDG_CONFIG_DIRS"}) {
        if (!qEnvironmentVariableIsSet(name))
            continue;
        QList<QByteArray> kept;
        for (const QByteArray &entry : qgetenv(name).split(':')) {
            if (entry.startsWith('/'))
                kept << entry;
        }
        // "/usr/share:share" becomes "/usr/share"; "share" alone leaves nothing, and the variable
        // is unset rather than set to empty.
        if (kept.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, kept.join(':'));
    }
}
