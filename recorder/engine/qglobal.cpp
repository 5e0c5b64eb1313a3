/*
 * Works out the per-user paths in init() and keeps them in two strings that the getters return;
 * both are empty until init() has run.
 */
#include "engine/qglobal.h"

#include <QDir>
#include <QStandardPaths>

namespace
{
QString g_configPath;
QString g_defaultOutputPath;
} // namespace

void QGlobal::init()
{
    const QString appData =
        QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    // Creation failures are ignored: settings then simply fall back to defaults.
    QDir().mkpath(appData);
    g_configPath = appData + QDir::separator() + QStringLiteral("config.ini");
    // Only the path is set here; unlike the other folders, this one is not created.
    g_defaultOutputPath = QDir::toNativeSeparators(
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    QDir().mkpath(appData + QDir::separator() + QStringLiteral("log"));
}

QString QGlobal::configPath()
{
    return g_configPath;
}

QString QGlobal::defaultOutputPath()
{
    return g_defaultOutputPath;
}
