/*
 * Loads the PipeWire stream module at run time and hands the connection to the one function it
 * exports. The program itself therefore needs no PipeWire library to start.
 */
#include "platform/pipewireframes.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QLibrary>
#include <unistd.h>

namespace
{

using Connect = PipeWireFrames *(*)(int, uint, std::function<void()> *,
                                    std::function<void(QString)> *, QString *);

// Beside the program in an installed copy; in the build tree where it was made.
QString modulePath()
{
    const QString beside =
        QCoreApplication::applicationDirPath() + QStringLiteral("/lib/mirelcap-pipewire.so");
    return QFileInfo::exists(beside) ? beside : QStringLiteral(MIRELCAP_PIPEWIRE_MODULE);
}

Connect resolveConnect(QString *reason)
{
    // Static, so the module is looked for once per process and a failure is final; the reason can
    // still be read on later calls.
    static QLibrary module(modulePath());
    static const Connect connect = [] {
        return reinterpret_cast<Connect>(module.resolve("mirelcap_pipewire_connect"));
    }();
    if (!connect && reason)
        *reason = module.errorString();
    return connect;
}

} // namespace

bool PipeWireFrames::loadModule(QString *reason)
{
    return resolveConnect(reason) != nullptr;
}

std::unique_ptr<PipeWireFrames> PipeWireFrames::connect(int fd, uint node,
                                                        std::function<void()> firstPicture,
                                                        std::function<void(QString)> ended,
                                                        QString *error)
{
    QString reason;
    const Connect connect = resolveConnect(&reason);
    if (!connect) {
        // The module never got the descriptor, so it is closed here to keep the promise that fd is
        // taken over even on failure.
        qInfo().noquote() << "PipeWire stream module not loaded:" << reason;
        ::close(fd);
        *error = QStringLiteral("PipeWire could not be started in the program");
        return nullptr;
    }
    // The module moves the callbacks out through these pointers. On failure it returns null,
    // having set *error itself.
    return std::unique_ptr<PipeWireFrames>(connect(fd, node, &firstPicture, &ended, error));
}
