/*
 * Makes a runtime folder inside the temporary home and points the process's environment there.
 * Children started later inherit it, and the object must outlive their use of it, since
 * QTemporaryDir removes the folder with it.
 */
#include "support/testenvironment.h"

#include <QDir>
#include <QFile>

TestEnvironment::TestEnvironment()
{
    const QString home = m_home.path();
    const QString runtime = home + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    // The XDG rules want the runtime folder open to its owner alone.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/.cache")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
}
