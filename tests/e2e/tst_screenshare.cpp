#include "e2e/fakeportal.h"
#include "e2e/privatebus.h"
#include "e2e/recordersession.h"
#include "platform/soundserver.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <atomic>
#include <memory>
#include <thread>

// The recorder in a Wayland session whose desktop shares its screen and
// then sends no picture while the screen stands still (as KDE does): a
// PipeWire source of the test's on the test command's PipeWire server, a
// portal on a private bus granting it at once.
class TestScreenShare : public QObject
{
    Q_OBJECT

    using Window = RecorderSession::Window;
    static constexpr int kWindowTimeout_ms = 60000;
    const QSize kScreen{1920, 1080};

    std::unique_ptr<PrivateBus> bus;
    std::unique_ptr<FakePortal> portal;
    std::unique_ptr<QProcess> source;
    QString runtime;

    static QString storedToken()
    {
        return QSettings(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                             "/Mirelcap/config.ini",
                         QSettings::IniFormat)
            .value("screencast/restore_token")
            .toString();
    }

    // The still screen's node, once its stream is up; 0 when it did not come.
    uint startSource()
    {
        source = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PIPEWIRE_RUNTIME_DIR", runtime);
        source->setProcessEnvironment(environment);
        source->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        source->start(STILL_SOURCE,
                      {QString::number(kScreen.width()), QString::number(kScreen.height())});
        if (!source->waitForReadyRead(10000))
            return 0;
        const QByteArray line = source->readLine().trimmed();
        return line.startsWith("node ") ? line.mid(5).toUInt() : 0;
    }

    bool startRecorder(RecorderSession &recorder)
    {
        const uint node = startSource();
        if (node == 0)
            return false;
        portal->shareScreen(node, kScreen, runtime + "/pipewire-0");
        recorder.setEnvironment("DBUS_SESSION_BUS_ADDRESS", bus->address());
        recorder.setEnvironment("XDG_SESSION_TYPE", "wayland");
        recorder.setEnvironment("WAYLAND_DISPLAY", "wayland-0");
        recorder.setEnvironment("XDG_CURRENT_DESKTOP", "KDE");
        return recorder.start() &&
               QTest::qWaitFor([&] { return recorder.isShown(Window::Main); }, kWindowTimeout_ms);
    }

    // The recorder's command line, with the test's loop running meanwhile:
    // the portal in this process answers the recorder while it acts on it.
    static int commandWhileServing(const RecorderSession &recorder, const QStringList &arguments)
    {
        std::atomic<int> exitCode{-2};
        std::thread command([&] { exitCode = recorder.command(arguments); });
        const bool ended = QTest::qWaitFor([&] { return exitCode != -2; }, kWindowTimeout_ms);
        command.join();
        return ended ? exitCode.load() : -1;
    }

    static bool says(const RecorderSession &recorder, const QString &text)
    {
        return QTest::qWaitFor([&] { return recorder.output().contains(text); }, kWindowTimeout_ms);
    }

private slots:
    void initTestCase()
    {
        // The PipeWire server the test command runs with WirePlumber, which
        // links the recorder's stream to the source.
        for (const QString &server :
             qEnvironmentVariable("MIRELCAP_SOUND_SERVERS").split(';', Qt::SkipEmptyParts))
            if (server.startsWith("pipewire=unix:"))
                runtime = server.mid(QString("pipewire=unix:").size()).remove("/pulse/native");
        QVERIFY2(!runtime.isEmpty(), "no PipeWire server named in MIRELCAP_SOUND_SERVERS");
        QVERIFY(SoundServer::loadSystemSoundSource(true));
    }

    void init()
    {
        bus = std::make_unique<PrivateBus>();
        QVERIFY(bus->start());
        portal = std::make_unique<FakePortal>(bus->address(), FakePortal::Desktop::NoShortcuts);
        QVERIFY(portal->isServing());
        RecorderSession::writeConfig(3, 0, QDir::tempPath());
        RecorderSession::writeConfigValue("hotkey/desktop_shortcuts_offered", true);
        RecorderSession::writeConfigValue("screencast/restore_token", QString());
    }

    void cleanup()
    {
        if (source) {
            source->kill();
            source->waitForFinished(5000);
        }
        source.reset();
        portal.reset();
        bus.reset();
    }

    // Granted, and no picture: a note says what is awaited, and the grant is
    // kept already; the monitor of the stream's size is the one shared.
    void aStillScreenIsAwaitedOutLoud()
    {
        RecorderSession recorder;
        QVERIFY2(startRecorder(recorder), qPrintable(recorder.output()));
        QCOMPARE(commandWhileServing(recorder, {"--start"}), 0);
        QVERIFY2(says(recorder, "waiting for the desktop's first picture"),
                 qPrintable(recorder.output()));
        QVERIFY(
            QTest::qWaitFor([&] { return recorder.isShown(Window::Message); }, kWindowTimeout_ms));
        QVERIFY(!recorder.isShown(Window::Overlay));
        QCOMPARE(storedToken(), FakePortal::grantToken());
        QVERIFY2(recorder.output().contains("recording screen at 0,0 (1920x1080)\n"),
                 qPrintable(recorder.output()));
        recorder.stop();
    }

    // The desktop's stream ends before its first picture: the plain message,
    // not a note that waits for ever.
    void aShareEndedBeforeItsPictureIsSaid()
    {
        RecorderSession recorder;
        QVERIFY2(startRecorder(recorder), qPrintable(recorder.output()));
        QCOMPARE(commandWhileServing(recorder, {"--start"}), 0);
        QVERIFY2(says(recorder, "waiting for the desktop's first picture"),
                 qPrintable(recorder.output()));
        source->closeWriteChannel();
        QVERIFY2(says(recorder, "Screen share: the desktop"), qPrintable(recorder.output()));
        QVERIFY(
            QTest::qWaitFor([&] { return recorder.isShown(Window::Message); }, kWindowTimeout_ms));
        QTest::qWait(1000);
        QVERIFY(!recorder.isShown(Window::Overlay));
        recorder.stop();
    }
};

MIRELCAP_TEST_MAIN(TestScreenShare)
#include "tst_screenshare.moc"
