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
        if (line.section(QLatin1Char('\t'), 1, 1) == kSourceName)
            return true;
    }
    return false;
}

} // namespace

QString SoundCapture::registerSource(const QString &filterPath)
{
    Q_UNUSED(filterPath)
    bool ok = false;
    const QString sink = pactl({QStringLiteral("get-default-sink")}, &ok).trimmed();
    if (!ok || sink.isEmpty() || hasSource())
        return QString();
    const QString index =
        pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
               QStringLiteral("source_name=") + kSourceName,
               QStringLiteral("master=") + sink + QStringLiteral(".monitor"),
               QStringLiteral("source_properties=device.description=") + kSourceName},
              &ok)
            .trimmed();
    return ok ? index : QString();
}

namespace
{

// The indexes of the modules that make the source.
QStringList sourceModules()
{
    QStringList indexes;
    const QStringList modules =
        pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")})
            .split(QLatin1Char('\n'));
    for (const QString &line : modules) {
        if (line.section(QLatin1Char('\t'), 1, 1) == QLatin1String("module-remap-source") &&
            line.section(QLatin1Char('\t'), 2)
                .split(QLatin1Char(' '))
                .contains(QStringLiteral("source_name=") + kSourceName))
            indexes << line.section(QLatin1Char('\t'), 0, 0);
    }
    return indexes;
}

} // namespace

void SoundCapture::unregisterSource(const QString &moduleIndex)
{
    if (sourceModules().contains(moduleIndex))
        pactl({QStringLiteral("unload-module"), moduleIndex});
}

void SoundCapture::unregisterAnySource()
{
    for (const QString &index : sourceModules())
        pactl({QStringLiteral("unload-module"), index});
}
