/*
 * Works out the per-user paths for settings, log and output and keeps them in file-level strings.
 * init() has to run before the getters, which return empty strings until then.
 */
#include "engine/qglobal.h"

#include <QDir>
#include <QStandardPaths>

namespace
{
QString g_appDataPath;
QString g_configPath;
QString g_defaultOutputPath;
QString g_logPath;
} // namespace

void QGlobal::init()
{
    g_appDataPath =
        QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    // Creation failures are ignored: settings then simply fall back to defaults.
    QDir().mkpath(g_appDataPath);
    g_configPath = g_appDataPath + QDir::separator() + QStringLiteral("config.ini");
    g_defaultOutputPath = QDir::toNativeSeparators(
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    // Ends in a separator, unlike the other folders, so a file name can be appended directly.
    g_logPath = g_appDataPath + QDir::separator() + QStringLiteral("log") + QDir::separator();
    QDir().mkpath(g_logPath);
}

QString QGlobal::configPath()
{
    return g_configPath;
}

QString QGlobal::defaultOutputPath()
{
    return g_defaultOutputPath;
}

QString QGlobal::appDataPath()
{
    return g_appDataPath;
}

QString QGlobal::logPath()
{
    return g_logPath;
}
