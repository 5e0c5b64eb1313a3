/*
 * Checks how a video is shown in its folder and how the sound settings are opened, without
 * touching the desktop's own programs. requestFor() turns the helper's callback into a plain value
 * by running the event loop until the answer comes. The cases go from no session bus, through a
 * bus without a file manager, to one where FileManager answers. The last case starts the bus in
 * m_bus and leaves DBUS_SESSION_BUS_ADDRESS pointing at it, so a case added after it would run
 * with that bus.
 */
#include "platform/desktophelpers.h"
#include "support/fakeprogram.h"
#include "support/testenvironment.h"

#include <QDBusConnection>
#include <QUrl>
#include <optional>

namespace
{

// The request as the bus's answers make it.
DesktopHelpers::ShowItemRequest requestFor(const QString &path)
{
    std::optional<DesktopHelpers::ShowItemRequest> told;
    QObject context;
    DesktopHelpers::showItemRequest(
        path, &context, [&](const DesktopHelpers::ShowItemRequest &request) { told = request; });
    // The condition is tested before any waiting, so an answer given during the call above returns
    // at once.
    if (QTest::qWaitFor([&] { return told.has_value(); }, 10000))
        return *told;
    // After 10 seconds without an answer the caller gets a program name that no case expects, so a
    // comparison fails with readable text.
    DesktopHelpers::ShowItemRequest unanswered;
    unanswered.program = QStringLiteral("(no answer)");
    return unanswered;
}

} // namespace

// Stands in for a file manager on a private session bus.
class FileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
public slots:
    // The slot's name and its parameter types make up the D-Bus method that callers address, so
    // startupId has to stay although it is not used.
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId);
        shown << uris;
    }
};

class TestDesktopHelpers : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_bus;

private slots:
    void cleanupTestCase()
    {
        // If the bus case was skipped, no process was started and both calls return at once.
        m_bus.terminate();
        m_bus.waitForFinished(5000);
    }

    void withoutASessionBusTheFolderIsOpened_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << "/tmp/video/a.mp4"
                               << "/tmp/video";
        QTest::newRow("blanks") << "/tmp/my videos/Tavrix录屏 a b.mp4"
                                << "/tmp/my videos";
        QTest::newRow("dash first") << "/-x/--help.mp4"
                                    << "/-x";
    }
    void withoutASessionBusTheFolderIsOpened()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        // The variable is put back before the checks, because a failing QVERIFY leaves the
        // function at once and would take the later cases along without a bus address.
        const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        const DesktopHelpers::ShowItemRequest request = requestFor(path);
        if (!bus.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
        QVERIFY(!request.viaDBus);
        QCOMPARE(request.program, QStringLiteral("xdg-open"));
        // The folder must be one argument, blanks included: "/tmp/my videos" is not split in two.
        QCOMPARE(request.arguments, QStringList{folder});
    }

    void soundSettingsOpenOnTheInputPage()
    {
        const FakeProgram pavucontrol(m_dir.filePath(QStringLiteral("bin")),
                                      QStringLiteral("pavucontrol"));
        QVERIFY(pavucontrol.isReady());
        DesktopHelpers::openSoundSettings();
        QTRY_COMPARE_WITH_TIMEOUT(pavucontrol.started(), QStringList{QStringLiteral("--tab=4")},
                                  10000);
    }

    void aFileManagerOnTheBusIsAskedToShowTheFile()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            QSKIP("needs dbus-daemon");
        // A bus that starts no services: the session bus's standard service
        // folders would start whatever file manager is installed.
        QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // A bus without such rules refuses names and method calls, so registerService() below
        // depends on the "own" rule.
        config.write(QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                    "<policy context=\"default\"><allow send_destination=\"*\"/>"
                                    "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy>"
                                    "</busconfig>")
                         .arg(m_dir.path())
                         .toUtf8());
        config.close();
        // --nofork keeps the daemon a direct child that cleanupTestCase() can end. The address it
        // prints on standard output also tells that it is listening.
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--config-file=") + config.fileName(),
                     QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        QVERIFY(m_bus.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), 10000);
        const QByteArray address = m_bus.readLine().trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);

        // Nobody serves the file manager yet: the folder is opened instead.
        QVERIFY(!requestFor(QStringLiteral("/tmp/a.mp4")).viaDBus);

        // A connection of its own makes the manager a separate client of the bus, though it lives
        // in this process. The object is registered before the service name, so whoever finds the
        // name also finds the object.
        QDBusConnection managerSide =
            QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("manager"));
        QVERIFY(managerSide.isConnected());
        FileManager manager;
        QVERIFY(managerSide.registerObject(QStringLiteral("/org/freedesktop/FileManager1"),
                                           &manager, QDBusConnection::ExportAllSlots));
        QVERIFY(managerSide.registerService(QStringLiteral("org.freedesktop.FileManager1")));

        const QString path = m_dir.filePath(QStringLiteral("my videos/Tavrix录屏 a b.mp4"));
        const DesktopHelpers::ShowItemRequest request = requestFor(path);
        QVERIFY(request.viaDBus);
        DesktopHelpers::showInFileBrowser(path);
        QTRY_COMPARE_WITH_TIMEOUT(manager.shown.size(), 1, 10000);
        // The path travels as a URI in which blanks and the Chinese characters are
        // percent-encoded; decoding it must give back the same path.
        QCOMPARE(QUrl(manager.shown.constFirst()).toLocalFile(), path);
        QVERIFY(manager.shown.constFirst().startsWith(QLatin1String("file:///")));
    }
};

MIRELCAP_TEST_MAIN(TestDesktopHelpers)
#include "tst_desktophelpers.moc"
