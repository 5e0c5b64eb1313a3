#include "support/owndisplay.h"

namespace
{

constexpr int kStart_ms = 60000;

} // namespace

bool OwnDisplay::start(const QString &server, const QSize &screen)
{
    const QString size = QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());
    // The server picks a free display and writes its number on -displayfd.
    const QStringList arguments =
        QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen")}
        << (server == QLatin1String("Xvfb") ? QStringList{QStringLiteral("0"), size + "x24"}
                                            : QStringList{size})
        << QStringList{QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                       QStringLiteral("-noreset")};
    process.start(server, arguments);
    // No application yet, so no event loop: the waits block.
    process.waitForStarted(kStart_ms);
    while (!process.canReadLine() && process.waitForReadyRead(kStart_ms)) {
    }
    if (!process.canReadLine())
        return false;
    qputenv("DISPLAY", ':' + process.readLine().trimmed());
    return true;
}

OwnDisplay::~OwnDisplay()
{
    process.terminate();
    process.waitForFinished(5000);
}
