#include "platform/pluginfolders.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>

namespace
{

const char kPluginPathVariable[] = "QT_PLUGIN_PATH";
const char kSavedVariable[] = "MIRELCAP_SAVED_QT_PLUGIN_PATH";
const char kUnsetMark[] = "-";

} // namespace

void PluginFolders::useCarriedFirst()
{
    // Without an application object Qt cannot know the program's folder,
    // nor has it read qt.conf: the folder comes from the kernel, and the
    // plugin folder Qt reports is the one it was built with, the desktop's.
    const QString folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    if (!QFileInfo::exists(folder + QStringLiteral("/qt.conf")))
        return;
    QStringList paths{folder + QStringLiteral("/plugins")};
    const QByteArray own = qgetenv(kPluginPathVariable);
    if (!own.isEmpty())
        paths << QString::fromLocal8Bit(own);
    paths << QLibraryInfo::location(QLibraryInfo::PluginsPath);
    qputenv(kSavedVariable, own.isNull() ? QByteArray(kUnsetMark) : own);
    qputenv(kPluginPathVariable, paths.join(QDir::listSeparator()).toLocal8Bit());
}

void PluginFolders::keepFromChildren()
{
    if (!qEnvironmentVariableIsSet(kSavedVariable))
        return;
    const QByteArray saved = qgetenv(kSavedVariable);
    if (saved == kUnsetMark)
        qunsetenv(kPluginPathVariable);
    else
        qputenv(kPluginPathVariable, saved);
    qunsetenv(kSavedVariable);
}
