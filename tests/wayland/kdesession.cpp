#include "wayland/kdesession.h"

#include "wayland/sessionenvironment.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QTemporaryFile>
#include <QTest>

namespace
{

// Receives what the KWin script reports over the session bus.
class WindowReport : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mirelcap.tests.Windows")
public:
    QList<KdeSession::Window> windows;
    bool done = false;

public slots:
    void window(const QString &resourceClass, const QString &caption, int x, int y, int width,
                int height)
    {
        windows.append({resourceClass, caption, QRect(x, y, width, height)});
    }
    void finish() { done = true; }
};

QDBusMessage callKWin(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall("org.kde.KWin", "/Scripting",
                                                       "org.kde.kwin.Scripting", method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
}

bool fakeInput(const QStringList &arguments)
{
    return QProcess::execute(FAKE_INPUT, arguments) == 0;
}

} // namespace

bool KdeSession::enter(QString *error)
{
    return enterSession("MIRELCAP_KDE_SESSION", "KDE Plasma", error);
}

QList<KdeSession::Window> KdeSession::windows()
{
    WindowReport report;
    QDBusConnection bus = QDBusConnection::sessionBus();
    static int scripts = 0;
    const QString path = QStringLiteral("/windows%1").arg(++scripts);
    bus.registerObject(path, &report, QDBusConnection::ExportAllSlots);
    QTemporaryFile script;
    script.open();
    const QString call = QStringLiteral("callDBus(\"%1\", \"%2\", \"org.mirelcap.tests.Windows\", ")
                             .arg(bus.baseService(), path);
    script.write(QStringLiteral("var clients = workspace.clientList();\n"
                                "for (var i = 0; i < clients.length; ++i) {\n"
                                "    var c = clients[i], g = c.frameGeometry;\n"
                                "    %1\"window\", String(c.resourceClass), String(c.caption),\n"
                                "        g.x, g.y, g.width, g.height);\n"
                                "}\n"
                                "%1\"finish\");\n")
                     .arg(call)
                     .toUtf8());
    script.close();
    const QString name = QStringLiteral("mirelcap-tests-%1").arg(scripts);
    callKWin("loadScript", {script.fileName(), name});
    callKWin("start", {});
    if (!QTest::qWaitFor([&] { return report.done; }, 10000))
        qWarning("KWin's script did not report its windows");
    callKWin("unloadScript", {name});
    bus.unregisterObject(path);
    return report.windows;
}

QRect KdeSession::find(const QString &resourceClass)
{
    for (const Window &window : windows())
        if (window.resourceClass == resourceClass)
            return window.frame;
    return QRect();
}

bool KdeSession::pressKeys(const QList<uint> &codes)
{
    QStringList arguments{"key"};
    for (uint code : codes)
        arguments << QString::number(code);
    return fakeInput(arguments);
}

bool KdeSession::click(const QPoint &point)
{
    return fakeInput({"click", QString::number(point.x()), QString::number(point.y())});
}

#include "kdesession.moc"
