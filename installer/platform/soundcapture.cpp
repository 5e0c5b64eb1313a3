/*
 * Drives the sound server through the pactl command line tool and reads its tab-separated short
 * lists. Registering loads a remap module over the default output's monitor, marked with a tag;
 * unregistering lists the modules again and unloads by index only those that still match. No state
 * is kept between calls, so the server's own list decides each time.
 */
#include "platform/soundcapture.h"

#include <QProcess>

namespace
{

const QString kSourceName = QStringLiteral("virtual-audio-capturer");
// A sound server that does not answer must not hold up the installer.
constexpr int kToolTimeoutMs = 5000;

QString pactl(const QStringList &arguments, bool *ok = nullptr)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    // waitForFinished() also returns false for a process that is no longer running, so the state
    // decides whether there is anything to kill. With the extra second after kill(), one call
    // blocks for about six seconds at most.
    const bool finished =
        process.waitForFinished(kToolTimeoutMs) || process.state() == QProcess::NotRunning;
    if (!finished) {
        process.kill();
        process.waitForFinished(1000);
    }
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool hasSource()
{
    const QStringList lines =
        pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")})
            .split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // Field 1 is the source's name. It is compared whole, so a longer name that merely starts
        // the same does not count.
        if (line.section(QLatin1Char('\t'), 1, 1) == kSourceName)
            return true;
    }
    return false;
}

} // namespace

namespace
{

// The source's property that carries a tag.
QString tagProperty(const QString &tag)
{
    // Used both to mark the module and to search for it, so the two texts always agree.
    return QStringLiteral("mirelcap.install=") + tag;
}

// The remap modules that make the source, as lines of the short module
// list ("index<TAB>name<TAB>argument"); ok false when the server did not
// answer.
QStringList sourceModuleLines(bool *ok = nullptr)
{
    QStringList lines;
    const QStringList modules =
        pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")}, ok)
            .split(QLatin1Char('\n'));
    for (const QString &line : modules) {
        // The argument is split into words so that source_name must match in full, not just as the
        // start of a longer name.
        if (line.section(QLatin1Char('\t'), 1, 1) == QLatin1String("module-remap-source") &&
            line.section(QLatin1Char('\t'), 2)
                .split(QLatin1Char(' '))
                .contains(QStringLiteral("source_name=") + kSourceName))
            lines << line;
    }
    return lines;
}

// The indexes of the source's modules whose argument holds text.
QStringList sourceModules(const QString &text = QString(), bool *ok = nullptr)
{
    QStringList indexes;
    for (const QString &line : sourceModuleLines(ok)) {
        // The default empty text is contained in every argument, so it selects all of the source's
        // modules.
        if (line.section(QLatin1Char('\t'), 2).contains(text))
            indexes << line.section(QLatin1Char('\t'), 0, 0);
    }
    return indexes;
}

} // namespace

SoundCapture::Registration SoundCapture::registerSource(const QString &filterPath,
                                                        const QString &tag)
{
    Q_UNUSED(filterPath)
    bool ok = false;
    const QString sink = pactl({QStringLiteral("get-default-sink")}, &ok).trimmed();
    // Without a default output there is no monitor to remap, and a source already present is left
    // alone.
    if (!ok || sink.isEmpty() || hasSource())
        return Registration::NotLoaded;
    // No shell is involved: the quotes are for the server, which needs them to take the two
    // space-separated properties as one argument.
    pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
           QStringLiteral("source_name=") + kSourceName,
           QStringLiteral("master=") + sink + QStringLiteral(".monitor"),
           QStringLiteral("source_properties=\"device.description=") + kSourceName +
               QLatin1Char(' ') + tagProperty(tag) + QLatin1Char('"')},
          &ok);
    if (ok)
        return Registration::Loaded;
    // A server that answered too late may have loaded it all the same.
    bool listed = false;
    const bool found = !sourceModules(tagProperty(tag), &listed).isEmpty();
    if (found)
        return Registration::Loaded;
    // A list without the tag proves that nothing was loaded; no list at all proves nothing.
    return listed ? Registration::NotLoaded : Registration::Unknown;
}

void SoundCapture::unregisterTagged(const QString &tag)
{
    // The indexes are collected before the first unload, so unloading does not disturb the loop.
    for (const QString &index : sourceModules(tagProperty(tag)))
        pactl({QStringLiteral("unload-module"), index});
}

void SoundCapture::unregisterSource(const QString &moduleIndex)
{
    if (sourceModules().contains(moduleIndex))
        pactl({QStringLiteral("unload-module"), moduleIndex});
}
