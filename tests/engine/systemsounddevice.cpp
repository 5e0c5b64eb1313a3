/*
 * Adds and removes a remapped source in the sound server through blocking pactl calls. load()
 * keeps the module index that pactl prints, and the destructor unloads just that module.
 * removeAll() works from the server's module list instead, so it needs no object.
 */
#include "systemsounddevice.h"

#include <QProcess>
#include <QStringList>

namespace
{

// Succeeds only on a normal exit with code 0 within 30 s. On failure *output stays untouched and
// *error gets the command and whatever pactl wrote.
bool pactl(const QStringList &arguments, QString *output, QString *error)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *error = QStringLiteral("pactl %1: %2")
                     .arg(arguments.join(QLatin1Char(' ')),
                          QString::fromLocal8Bit(process.readAllStandardError() +
                                                 process.readAllStandardOutput()));
        return false;
    }
    *output = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    return true;
}

} // namespace

SystemSoundDevice::~SystemSoundDevice()
{
    QString ignored;
    // An empty index means that nothing was loaded.
    if (!m_module.isEmpty())
        pactl({QStringLiteral("unload-module"), m_module}, &ignored, &ignored);
}

bool SystemSoundDevice::load(QString *error)
{
    QString sink;
    if (!pactl({QStringLiteral("get-default-sink")}, &sink, error))
        return false;
    // A default sink named speakers gives master=speakers.monitor.
    return pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                  QStringLiteral("source_name=virtual-audio-capturer"),
                  QStringLiteral("master=%1.monitor").arg(sink),
                  QStringLiteral("source_properties=device.description=virtual-audio-capturer")},
                 &m_module, error);
}

bool SystemSoundDevice::removeAll(QString *error)
{
    QString modules;
    if (!pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")},
               &modules, error))
        return false;
    // "<index>\tmodule-remap-source\tsource_name=virtual-audio-capturer master=..."
    for (const QString &line : modules.split(QLatin1Char('\n'))) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        // The size check comes first because blank lines and modules without arguments may have
        // fewer than three fields.
        if (fields.size() < 3 || fields.at(1) != QStringLiteral("module-remap-source") ||
            !fields.at(2).contains(QStringLiteral("source_name=virtual-audio-capturer")))
            continue;
        QString ignored;
        // The first module that cannot be unloaded ends the loop, leaving later ones loaded.
        if (!pactl({QStringLiteral("unload-module"), fields.at(0)}, &ignored, error))
            return false;
    }
    return true;
}
