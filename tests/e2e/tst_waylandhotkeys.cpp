#include "e2e/fakeportal.h"
#include "e2e/privatebus.h"
#include "e2e/recordersession.h"
#include "platform/soundserver.h"
#include "support/processes.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

// The recorder in a Wayland session (on the test's X display, as through
// XWayland), its session bus a private one: the hotkeys through a desktop
// shortcuts portal, or, on GNOME without one, as the desktop's own custom
// shortcuts, written where GNOME reads them (a keyfile settings store under
// the test's home).
class TestWaylandHotkeys : public QObject
{
    Q_OBJECT

    using Window = RecorderSession::Window;
    static constexpr int kWindowTimeout_ms = 60000;
    const QString kList = "org.gnome.settings-daemon.plugins.media-keys";
    // A relocatable schema: it has no path of its own, so gsettings needs one appended after a
    // colon, as entry() does. kFolder ends in a slash because dconf-style paths must, and so do
    // the paths built on it.
    const QString kEntry = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
    const QString kFolder = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/";

    // Declared before the portal, so that it is destroyed after it, the same order cleanup() uses.
    std::unique_ptr<PrivateBus> bus;
    std::unique_ptr<FakePortal> portal;
    QTemporaryDir output;

    static QString gsettings(const QStringList &arguments)
    {
        return toolOutput("gsettings", arguments);
    }

    // The value comes back in GVariant text form, quotes included: a binding of F6 reads as 'F6'
    // with its single quotes, which is what the comparisons expect.
    QString entry(const QString &path, const QString &key) const
    {
        return gsettings({"get", kEntry + ":" + path, key});
    }

    // Must run before recorder.start(), since a process gets its environment when it is launched.
    // The desktop name is what differs between the portal test and the GNOME test.
    void prepare(RecorderSession &recorder, const QString &desktop) const
    {
        recorder.setEnvironment("DBUS_SESSION_BUS_ADDRESS", bus->address());
        recorder.setEnvironment("XDG_SESSION_TYPE", "wayland");
        recorder.setEnvironment("WAYLAND_DISPLAY", "wayland-0");
        recorder.setEnvironment("XDG_CURRENT_DESKTOP", desktop);
    }

    // The overlay through the start action, after the Wayland notice when
    // the recorder shows it; closed again.
    static bool overlayComesUp(RecorderSession &recorder)
    {
        // Does not trigger the start action itself; the caller has just done so. Either window may
        // come first, so waiting for the overlay alone would time out behind an unanswered notice.
        if (!QTest::qWaitFor(
                [&] {
                    return recorder.isShown(Window::Overlay) || recorder.isShown(Window::Message);
                },
                kWindowTimeout_ms))
            return false;
        if (recorder.isShown(Window::Message))
            recorder.acceptMessage();
        if (!QTest::qWaitFor([&] { return recorder.isShown(Window::Overlay); }, kWindowTimeout_ms))
            return false;
        RecorderSession::key("Escape");
        // Waits until the overlay is really gone, so that a caller can go on to click in the main
        // window.
        return QTest::qWaitFor([&] { return !recorder.isShown(Window::Overlay); },
                               kWindowTimeout_ms);
    }

    static bool says(const RecorderSession &recorder, const QString &text)
    {
        return QTest::qWaitFor([&] { return recorder.output().contains(text); }, kWindowTimeout_ms);
    }

private slots:
    // A skip here skips the whole class. The sound device is loaded up front so that no
    // first-start question appears, which the tests would mistake for the message they wait for.
    void initTestCase()
    {
        for (const char *tool : {"xdotool", "dbus-daemon", "gsettings"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                QSKIP("needs xdotool, dbus-daemon and gsettings");
        QVERIFY(SoundServer::loadSystemSoundSource(true));
        // The recorder and gsettings inherit it.
        qputenv("GSETTINGS_BACKEND", "keyfile");
    }

    // Runs before every test function and every data row, so no shortcut or remembered answer
    // passes from one row to the next. Nothing is removed between the two starts inside a GNOME
    // row, which is what lets the second start find what the first one stored.
    void init()
    {
        bus = std::make_unique<PrivateBus>();
        QVERIFY(bus->start());
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                      "/glib-2.0/settings/keyfile");
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                      "/Mirelcap/config.ini");
        // Has to follow the removal above, which would otherwise delete the settings just written.
        RecorderSession::writeConfig(1, 0, output.path());
    }

    void cleanup()
    {
        portal.reset();
        bus.reset();
    }

    // Desktops take the keys at different steps: the recorder offers them at
    // both and counts only what the desktop says it holds.
    void thePortalBindsTheKeysAndDrivesTheRecorder_data()
    {
        QTest::addColumn<FakePortal::Desktop>("desktop");
        QTest::addColumn<bool>("rebinds");
        QTest::newRow("binds when bound") << FakePortal::Desktop::BindsWhenBound << true;
        QTest::newRow("binds with the session only")
            << FakePortal::Desktop::BindsWithSession << false;
    }

    void thePortalBindsTheKeysAndDrivesTheRecorder()
    {
        QFETCH(FakePortal::Desktop, desktop);
        QFETCH(bool, rebinds);
        portal = std::make_unique<FakePortal>(bus->address(), desktop);
        QVERIFY(portal->isServing());
        RecorderSession recorder;
        prepare(recorder, "KDE");
        QVERIFY(recorder.start());

        const QMap<QString, QString> keys{{"start", "F6"}, {"stop", "F7"}, {"pause", "F8"}};
        QTRY_COMPARE_WITH_TIMEOUT(portal->boundTriggers(), keys, kWindowTimeout_ms);
        QVERIFY(says(recorder, "Hotkeys: the desktop's global shortcuts service "
                               "(start=F6, stop=F7, pause=F8)"));
        portal->press("start");
        QVERIFY(overlayComesUp(recorder));

        // A key changed in the main window is offered to the desktop. The
        // start key's edit is in the first row of the options.
        const QRect main = recorder.find(Window::Main);
        RecorderSession::click(main.topLeft() + QPoint(135, 130));
        QTest::qWait(500);
        RecorderSession::key("F9");
        // A desktop that ignores it keeps the key it had, and that is said.
        QVERIFY(says(recorder, QString("Hotkeys: the desktop's global shortcuts service "
                                       "(start=%1, stop=F7, pause=F8)")
                                   .arg(rebinds ? "F9" : "F6")));
        QCOMPARE(portal->boundTriggers().value("start"), QString(rebinds ? "F9" : "F6"));
    }

    // A desktop that says yes and holds no key: the recorder does not claim
    // keys it lacks, and says once how to drive it.
    void aDesktopThatBindsNothingIsSaidOnce()
    {
        portal = std::make_unique<FakePortal>(bus->address(), FakePortal::Desktop::BindsNothing);
        QVERIFY(portal->isServing());
        for (int start = 0; start < 2; ++start) {
            RecorderSession recorder;
            prepare(recorder, "KDE");
            QVERIFY(recorder.start());
            QVERIFY(says(recorder, "Hotkeys: the command line"));
            QVERIFY(!recorder.output().contains("Hotkeys: the desktop's global shortcuts service"));
            if (start == 1) {
                QTest::qWait(2000);
                QVERIFY(!recorder.isShown(Window::Message));
                break;
            }
            QTRY_VERIFY_WITH_TIMEOUT(recorder.isShown(Window::Message), kWindowTimeout_ms);
            recorder.acceptMessage();
            QTRY_VERIFY_WITH_TIMEOUT(!recorder.isShown(Window::Message), kWindowTimeout_ms);
            // The command the message names drives the running recorder.
            QCOMPARE(recorder.command({"--start"}), 0);
            QVERIFY(overlayComesUp(recorder));
        }
    }

    void gnomeIsOfferedItsCustomShortcutsOnce_data()
    {
        QTest::addColumn<bool>("schemasInstalled");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("added");
        QTest::newRow("accepted") << true << true << true;
        QTest::newRow("declined") << true << false << false;
        // The message is still accepted in this row, but only to close it: without schemas nothing
        // can be added.
        QTest::newRow("schemas missing, said") << false << true << false;
    }

    void gnomeIsOfferedItsCustomShortcutsOnce()
    {
        QFETCH(bool, schemasInstalled);
        QFETCH(bool, accepted);
        QFETCH(bool, added);
        // The user's own shortcut is kept in front of the recorder's.
        const QString own = kFolder + "custom0/";
        gsettings({"set", kList, "custom-keybindings", "['" + own + "']"});
        gsettings({"set", kEntry + ":" + own, "binding", "'<Super>t'"});
        portal = std::make_unique<FakePortal>(bus->address(), FakePortal::Desktop::NoShortcuts);
        QVERIFY(portal->isServing());
        QTemporaryDir noSchemas;

        for (int start = 0; start < 2; ++start) {
            RecorderSession recorder;
            prepare(recorder, "ubuntu:GNOME");
            if (!schemasInstalled)
                recorder.setEnvironment("XDG_DATA_DIRS", noSchemas.path());
            QVERIFY(recorder.start());
            if (start == 1) {
                // Asked once: the second start only says what is in force.
                QVERIFY(says(recorder, added ? "Hotkeys: GNOME custom shortcuts"
                                             : "Hotkeys: the command line"));
                QTest::qWait(2000);
                QVERIFY(!recorder.isShown(Window::Message));
                break;
            }
            QTRY_VERIFY_WITH_TIMEOUT(recorder.isShown(Window::Message), kWindowTimeout_ms);
            if (accepted)
                recorder.acceptMessage();
            else
                RecorderSession::key("Escape");
            QTRY_VERIFY_WITH_TIMEOUT(!recorder.isShown(Window::Message), kWindowTimeout_ms);

            QStringList list{own};
            if (added)
                list << kFolder + "mirelcap-start/" << kFolder + "mirelcap-stop/"
                     << kFolder + "mirelcap-pause/";
            QTRY_COMPARE_WITH_TIMEOUT(gsettings({"get", kList, "custom-keybindings"}),
                                      "['" + list.join("', '") + "']", kWindowTimeout_ms);
            QCOMPARE(entry(own, "binding"), QString("'<Super>t'"));
            if (!added)
                continue;
            const QString program = QString(MIRELCAP_BINARY);
            const QStringList actions{"start", "stop", "pause"};
            for (int i = 0; i < actions.size(); ++i) {
                const QString path = kFolder + "mirelcap-" + actions[i] + "/";
                QCOMPARE(entry(path, "binding"), QString("'F%1'").arg(6 + i));
                QCOMPARE(entry(path, "command"),
                         QString("\"'%1' '--%2'\"").arg(program, actions[i]));
            }
            // What GNOME runs for F6 drives the running recorder.
            const QString command = entry(kFolder + "mirelcap-start/", "command");
            int exitCode = -1;
            toolOutput("sh", {"-c", command.mid(1, command.size() - 2)}, &exitCode);
            QCOMPARE(exitCode, 0);
            QVERIFY(overlayComesUp(recorder));
        }
    }
};

MIRELCAP_TEST_MAIN(TestWaylandHotkeys)
#include "tst_waylandhotkeys.moc"
