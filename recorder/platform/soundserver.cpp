/*
 * Manages one named source on the sound server by running pactl, one blocking child process a
 * call. Loading looks up the default output and remaps its monitor; unloading finds the modules by
 * the source name in their arguments and drops them by index. No state is kept between calls: the
 * server is asked afresh. The variant for callers that must not block runs the same load on a
 * thread of its own and reports through the application's event loop.
 */
#include "platform/soundserver.h"

#include "platform/childprocess.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>
#include <QThread>

// pactl talks to whichever server PULSE_SERVER (or the session) names;
// PipeWire's pulse server understands the same commands.
namespace
{

constexpr int kTimeout_ms = 30000;

struct Result {
    bool ok = false;
    QString output;
};

Result pactl(const QStringList &arguments)
{
    // One left hanging goes with the recorder.
    ChildProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    // This is false as well when pactl could not be started, so a missing program gives a Result
    // that is not ok and has no output.
    if (!process.waitForFinished(kTimeout_ms)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    const bool ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return {ok, QString::fromUtf8(process.readAllStandardOutput())};
}

// Indexes of the loaded modules that provide the source.
QStringList systemSoundModules()
{
    const Result modules =
        pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")});
    QStringList indexes;
    const QString argument =
        QStringLiteral("source_name=") + QString::fromLatin1(SoundServer::kSystemSoundSource);
    for (const QString &line : modules.output.split(QLatin1Char('\n'))) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        // The fields are index, module name and arguments. The source name must match a whole
        // argument, so a module whose source name only begins the same is left alone.
        if (fields.size() >= 3 && fields.at(1) == QLatin1String("module-remap-source") &&
            fields.at(2).split(QLatin1Char(' ')).contains(argument))
            indexes << fields.at(0);
    }
    return indexes;
}

bool hasSystemSoundSource()
{
    const Result sources =
        pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")});
    for (const QString &line : sources.output.split(QLatin1Char('\n'))) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() >= 2 && fields.at(1) == QLatin1String(SoundServer::kSystemSoundSource))
            return true;
    }
    return false;
}

} // namespace

namespace SoundServer
{

bool loadSystemSoundSource(bool replace)
{
    if (replace && !unloadSystemSoundSource())
        return false;
    // A second source of the same name would be refused anyway.
    if (!replace && hasSystemSoundSource())
        return true;
    const Result sink = pactl({QStringLiteral("get-default-sink")});
    // pactl ends the name with a newline, which would otherwise land inside the master argument,
    // ahead of ".monitor".
    const QString defaultSink = sink.output.trimmed();
    if (!sink.ok || defaultSink.isEmpty())
        return false;
    const QString name = QString::fromLatin1(kSystemSoundSource);
    return pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                  QStringLiteral("source_name=") + name,
                  QStringLiteral("master=") + defaultSink + QStringLiteral(".monitor"),
                  QStringLiteral("source_properties=device.description=") + name})
        .ok;
}

void loadSystemSoundSourceAside(bool replace, QObject *context, std::function<void(bool)> done)
{
    QThread *loader =
        QThread::create([replace, context = QPointer<QObject>(context), done = std::move(done)] {
            const bool loaded = loadSystemSoundSource(replace);
            // Called from the loader thread, this is queued to the thread of qApp, so done never
            // runs on the loader. The QPointer is null by then if context was destroyed meanwhile.
            QMetaObject::invokeMethod(qApp, [context, done, loaded] {
                if (context)
                    done(loaded);
            });
        });
    QObject::connect(loader, &QThread::finished, loader, &QObject::deleteLater);
    loader->start();
}

bool unloadSystemSoundSource()
{
    for (const QString &index : systemSoundModules())
        pactl({QStringLiteral("unload-module"), index});
    return systemSoundModules().isEmpty();
}

} // namespace SoundServer
