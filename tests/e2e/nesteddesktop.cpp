#include "e2e/nesteddesktop.h"

#include "platform/childprocess.h"

#include <QTest>

namespace
{

constexpr int kStartTimeout_ms = 20000;

// xrandr's monitor geometry: size in pixels and in millimetres (96 dpi).
QString monitorGeometry(const QRect &monitor)
{
    return QStringLiteral("%1/%2x%3/%4+%5+%6")
        .arg(monitor.width())
        .arg(monitor.width() * 254 / 960)
        .arg(monitor.height())
        .arg(monitor.height() * 254 / 960)
        .arg(monitor.x())
        .arg(monitor.y());
}

void end(std::unique_ptr<QProcess> &process)
{
    if (!process)
        return;
    process->terminate();
    if (!process->waitForFinished(5000))
        process->kill();
    process->waitForFinished(5000);
    process.reset();
}

} // namespace

NestedDesktop::~NestedDesktop()
{
    stop();
}

QString NestedDesktop::start(const QSize &screen, const QList<QRect> &monitors,
                             const QStringList &serverOptions)
{
    m_size = screen;
    // Child processes end with the test, even when it aborts.
    server = std::make_unique<ChildProcess>();
    // The server picks a free display and writes its number on -displayfd.
    // -noreset: the monitors stay when the last program leaves.
    server->start(QStringLiteral("Xvfb"),
                  QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"),
                              QStringLiteral("-screen"), QStringLiteral("0"),
                              QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                              QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                              QStringLiteral("-noreset")}
                      << serverOptions);
    if (!QTest::qWaitFor([&] { return server->canReadLine(); }, kStartTimeout_ms))
        return QStringLiteral("Xvfb did not start");
    m_display = QLatin1Char(':') + QString::fromLatin1(server->readLine()).trimmed();

    windowManager = std::make_unique<ChildProcess>();
    QProcessEnvironment managerEnvironment = environment();
    managerEnvironment.insert(QStringLiteral("HOME"), folder.path());
    windowManager->setProcessEnvironment(managerEnvironment);
    windowManager->start(QStringLiteral("openbox"), QStringList());
    const bool managed = QTest::qWaitFor(
        [&] {
            return run(QStringLiteral("xprop"),
                       {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                .contains(QLatin1String("window id"));
        },
        kStartTimeout_ms);
    if (!managed)
        return QStringLiteral("openbox did not start");

    // The first monitor takes over the screen's one output, the others
    // have none: the X server then reports just these monitors.
    for (int i = 0; i < monitors.size(); ++i)
        run(QStringLiteral("xrandr"),
            {QStringLiteral("--setmonitor"), QStringLiteral("monitor%1").arg(i),
             monitorGeometry(monitors[i]),
             i == 0 ? QStringLiteral("screen") : QStringLiteral("none")});
    const QString listed = run(QStringLiteral("xrandr"), {QStringLiteral("--listmonitors")});
    if (!monitors.isEmpty() &&
        !listed.startsWith(QStringLiteral("Monitors: %1").arg(monitors.size())))
        return QStringLiteral("xrandr did not set the monitors: ") + listed;
    return QString();
}

void NestedDesktop::stop()
{
    end(windowManager);
    end(server);
}

QProcessEnvironment NestedDesktop::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    return environment;
}

QString NestedDesktop::run(const QString &program, const QStringList &arguments) const
{
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.start(program, arguments);
    tool.waitForFinished(60000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

bool NestedDesktop::setBackground(const QImage &picture) const
{
    const QString path = folder.filePath(QStringLiteral("background.png"));
    if (!picture.save(path))
        return false;
    run(QStringLiteral("display"), {QStringLiteral("-window"), QStringLiteral("root"), path});
    return true;
}

QByteArray NestedDesktop::greyScreen() const
{
    // xwd reads the screen on any server (ffmpeg's own grab hangs on one
    // without shared memory); ffmpeg converts it as it converts a recording.
    // -screen: the screen as shown, not each window's own contents (the
    // frame around the area is a window with a hole in it).
    const QString dump = folder.filePath(QStringLiteral("screen.xwd"));
    run(QStringLiteral("xwd"), {QStringLiteral("-root"), QStringLiteral("-screen"),
                                QStringLiteral("-silent"), QStringLiteral("-out"), dump});
    QProcess grey;
    grey.start(QStringLiteral("ffmpeg"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), dump,
                QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
                QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("gray"),
                QStringLiteral("-")});
    grey.waitForFinished(60000);
    const QByteArray screen = grey.readAllStandardOutput();
    return screen.size() == m_size.width() * m_size.height() ? screen : QByteArray();
}
