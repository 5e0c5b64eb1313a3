/*
 * Asks a KDE Plasma session for its windows and works them as a user would. windows() loads a
 * script into KWin that calls back over the session bus into a WindowReport, and find() and
 * control() choose from that list. control() then walks the accessibility tree, which gives places
 * inside a window, and adds the window's own position. Keys and clicks go through the FAKE_INPUT
 * program.
 */
#include "wayland/kdesession.h"

#include "wayland/sessionenvironment.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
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
    // Set by the script's last call. The bus keeps the order of one sender's messages, so the list
    // is complete by then.
    bool done = false;

public slots:
    // The surface ends where the frame does: its decoration is above it.
    void window(const QString &resourceClass, const QString &caption, int x, int y, int width,
                int height, int clientX, int clientY)
    {
        // bottomRight() is the last pixel inside: a frame at (100, 50) of 800 x 600 ends at (899,
        // 649), and with the client at (100, 80) the surface is 800 x 570.
        const QRect frame(x, y, width, height);
        windows.append(
            {resourceClass, caption, frame, QRect(QPoint(clientX, clientY), frame.bottomRight())});
    }
    void finish() { done = true; }
};

QDBusMessage callKWin(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall("org.kde.KWin", "/Scripting",
                                                       "org.kde.kwin.Scripting", method);
    call.setArguments(arguments);
    // No event loop runs during a blocking call, so what the script sends meanwhile is delivered
    // later, in the wait of windows().
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
}

// The assistive-technology bus of the session, where a toolkit lists the
// controls of its windows.
QDBusConnection accessibilityBus()
{
    // Qt keeps connections under their names: a later call finds the open one here and need not
    // ask for the address again.
    const QString name = QStringLiteral("mirelcap-tests-a11y");
    QDBusConnection bus(name);
    if (bus.isConnected())
        return bus;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                       "GetAddress"),
        QDBus::Block, 10000);
    return QDBusConnection::connectToBus(reply.arguments().value(0).toString(), name);
}

QVariant accessibleCall(const QDBusConnection &bus, const QString &service, const QString &path,
                        const QString &interface, const QString &method,
                        const QVariantList &arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    // Passes on the first return value; a reply without one gives an invalid QVariant, which turns
    // into an empty string.
    return bus.call(call, QDBus::Block, 5000).arguments().value(0);
}

// An object's address on the accessibility bus. It takes both parts, as different programs may use
// the same path.
struct Accessible {
    QString service;
    QString path;
};

QList<Accessible> childrenOf(const QDBusConnection &bus, const Accessible &parent)
{
    QList<Accessible> children;
    // The array of (bus name, object path) pairs arrives undecoded and is taken apart by hand. The
    // argument must be const: the non-const beginArray() and beginStructure() are for writing.
    const QDBusArgument list =
        accessibleCall(bus, parent.service, parent.path, "org.a11y.atspi.Accessible", "GetChildren")
            .value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        Accessible child;
        QDBusObjectPath path;
        list.beginStructure();
        list >> child.service >> path;
        list.endStructure();
        child.path = path.path();
        children.append(child);
    }
    list.endArray();
    return children;
}

QString nameOf(const QDBusConnection &bus, const Accessible &object)
{
    // Get wraps the property in a variant of its own, which has to be unpacked before the string
    // can be read.
    return accessibleCall(bus, object.service, object.path, "org.freedesktop.DBus.Properties",
                          "Get", {"org.a11y.atspi.Accessible", "Name"})
        .value<QDBusVariant>()
        .variant()
        .toString();
}

// The control's rectangle inside its window, depth first: a Wayland client
// knows no other place, and gives that as its screen's coordinates (its
// window coordinates are off by what the toolkit guesses).
QRect findControl(const QDBusConnection &bus, const Accessible &object, const QString &role,
                  const QString &name, int depth)
{
    const QString roleName =
        accessibleCall(bus, object.service, object.path, "org.a11y.atspi.Accessible", "GetRoleName")
            .toString();
    if (roleName == role && nameOf(bus, object) == name) {
        int x = 0, y = 0, width = 0, height = 0;
        // 0 asks for screen coordinates; the cast is needed because the method takes an unsigned
        // integer.
        const QDBusArgument extents =
            accessibleCall(bus, object.service, object.path, "org.a11y.atspi.Component",
                           "GetExtents", {uint(0)})
                .value<QDBusArgument>();
        extents.beginStructure();
        extents >> x >> y >> width >> height;
        extents.endStructure();
        // A match without a size is passed over, and the search goes on among its children and
        // then its siblings.
        if (width > 0 && height > 0)
            return QRect(x, y, width, height);
    }
    // The window is depth 0, so objects down to depth 13 are still compared, but their children
    // are not fetched. This bounds a walk in which every object costs blocking calls.
    if (depth > 12)
        return QRect();
    for (const Accessible &child : childrenOf(bus, object)) {
        const QRect found = findControl(bus, child, role, name, depth + 1);
        if (!found.isEmpty())
            return found;
    }
    return QRect();
}

bool fakeInput(const QStringList &arguments)
{
    // execute() gives -2 when the program cannot start and -1 when it crashes, so both count as
    // failure.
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
    // The counter gives every call its own object path and script name, such as /windows1 and
    // mirelcap-tests-1, so a late report from an earlier script cannot land in this list.
    const QString path = QStringLiteral("/windows%1").arg(++scripts);
    // Must happen before the script starts, or its calls would find no object to receive them.
    bus.registerObject(path, &report, QDBusConnection::ExportAllSlots);
    QTemporaryFile script;
    script.open();
    // baseService() is the connection's unique name, so no service name has to be registered. The
    // text stops behind a comma because the script below adds the method name and its arguments.
    const QString call = QStringLiteral("callDBus(\"%1\", \"%2\", \"org.mirelcap.tests.Windows\", ")
                             .arg(bus.baseService(), path);
    script.write(
        QStringLiteral("var clients = workspace.clientList();\n"
                       "for (var i = 0; i < clients.length; ++i) {\n"
                       "    var c = clients[i], g = c.frameGeometry, b = c.bufferGeometry;\n"
                       "    %1\"window\", String(c.resourceClass), String(c.caption),\n"
                       "        g.x, g.y, g.width, g.height, b.x, b.y);\n"
                       "}\n"
                       "%1\"finish\");\n")
            .arg(call)
            .toUtf8());
    // Writes the buffered text out before KWin opens the file by name; the file itself stays until
    // the object is destroyed.
    script.close();
    const QString name = QStringLiteral("mirelcap-tests-%1").arg(scripts);
    callKWin("loadScript", {script.fileName(), name});
    callKWin("start", {});
    // Runs the event loop, through which the script's calls reach the report. After a timeout the
    // windows received so far are still returned.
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

QRect KdeSession::control(const QString &resourceClass, const QString &role, const QString &name)
{
    Window shown;
    // Runs through the whole list, so the last window of that class is kept, while find() takes
    // the first.
    for (const Window &window : windows())
        if (window.resourceClass == resourceClass)
            shown = window;
    // Still empty when no window matched, as the default rectangle has no size.
    if (shown.client.isEmpty())
        return QRect();
    // Other programs' windows (hidden ones too) may hold a control of that
    // name: the one whose title KWin shows is searched.
    const QDBusConnection bus = accessibilityBus();
    for (const Accessible &application :
         childrenOf(bus, {"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"}))
        for (const Accessible &window : childrenOf(bus, application)) {
            // KWin may add to a title to tell windows apart: the caption "Settings <2>" still
            // matches "Settings". An untitled window is skipped because every caption starts with
            // an empty string.
            const QString title = nameOf(bus, window);
            if (title.isEmpty() || !shown.caption.startsWith(title))
                continue;
            const QRect found = findControl(bus, window, role, name, 0);
            // A control at (10, 20) in a window whose surface begins at (100, 80) is returned at
            // (110, 100), ready for click().
            if (!found.isEmpty())
                return found.translated(shown.client.topLeft());
        }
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
