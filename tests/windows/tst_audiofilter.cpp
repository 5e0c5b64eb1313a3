/*
 * Exercises registration of the virtual recording device end to end, judging it by what ffmpeg and
 * pactl list and by the start/first value in the config file. Tests start with the device unloaded
 * by init(), set the first-start flag where it matters, run the start-up check or the registration
 * call, and compare the outcome. The config file is shared with a separately started recorder
 * process, so the settings are closed and reopened around each handover. Tests that redirect the
 * relaunch program or PULSE_SERVER put them back before their first comparison, because a failed
 * comparison returns at once.
 */
#include "engine/settings.h"
#include "messagedismisser.h"
#include "platform/soundserver.h"
#include "support/testenvironment.h"
#include "windows/audiofilter.h"

#include <QSettings>
#include <QSignalSpy>

// On the private sound server of the test command: the device is removed and
// registered for real, and the relaunch starts the real recorder with "runas".
class TestAudioFilter : public QObject
{
    Q_OBJECT

    // No administrator rights are asked for: registering says nothing unless
    // it fails.
    const QString kRelaunchFailed = QStringLiteral(
        "无法注册系统声音录制设备（virtual-audio-capturer），暂时无法录制系统声音。");

    bool m_presentAtStart = false;
    QString m_config;

    // Returns standard output and errors merged. A program that cannot be started gives an empty
    // string, which initTestCase() uses to decide on skipping; after 60 s whatever has arrived so
    // far is returned.
    static QString run(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        process.waitForFinished(60000);
        return QString::fromUtf8(process.readAll());
    }

    static bool listed()
    {
        const QString listing =
            run(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"),
                                           QStringLiteral("-sources"), QStringLiteral("pulse")});
        // The " [" after the name ends it, so a source whose longer name merely begins the same
        // way does not count.
        return listing.contains(QLatin1String("virtual-audio-capturer ["));
    }

    // Gives the index of each loaded module that provides the device. The short listing separates
    // its fields by tabs and the index is field 0, so the result shows both how many copies exist
    // and whether one was reloaded.
    static QStringList modules()
    {
        QStringList found;
        const QString list =
            run(QStringLiteral("pactl"),
                {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")});
        for (const QString &line : list.split(QLatin1Char('\n')))
            if (line.contains(QLatin1String("source_name=virtual-audio-capturer")))
                found << line.section(QLatin1Char('\t'), 0, 0);
        return found;
    }

    // The relaunched recorder writes the same file through its own settings
    // object; reopening reads what it left.
    void setFirst(const QVariant &first)
    {
        Settings::close();
        QSettings file(m_config, QSettings::IniFormat);
        // An invalid variant removes the key, as in a config that has never stored a start;
        // first() then falls back to true.
        if (first.isValid())
            file.setValue(QStringLiteral("start/first"), first);
        else
            file.remove(QStringLiteral("start/first"));
        // Written out before Settings opens the same path, otherwise it could read the old value.
        file.sync();
        Settings::open(m_config);
    }

    // The start-up check as the main window runs it; whether the device was seen.
    static bool check(QWidget *window)
    {
        QWidget fallback;
        // The result has to arrive from the event loop during wait(), since a signal emitted
        // before the spy is attached would be lost. The fallback widget is declared first and so
        // outlives the wait.
        QSignalSpy finished(checkAudioFilter(window ? window : &fallback, SoundChoice::Microphone),
                            &AudioFilterCheck::finished);
        // A check that does not finish in time also yields false, so tests expecting false look at
        // the messages, the flag or the device list as well.
        if (!finished.wait(60000))
            return false;
        return finished.first().first().toBool();
    }

    bool first()
    {
        Settings::close();
        Settings::open(m_config);
        return Settings::boolValue(SettingsKey::kStart, SettingsKey::kFirst, true);
    }

private slots:
    void initTestCase()
    {
        // Without PULSE_SERVER the sound clients would pick the default server, and these tests
        // unload and load devices on the server they reach.
        if (run(QStringLiteral("pactl"), {QStringLiteral("info")}).isEmpty() ||
            qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("needs the private sound server of the test command");
        // Has to be read here, before the first init() unloads the device; cleanupTestCase() loads
        // it again only if it was present.
        m_presentAtStart = listed();
        // The config file of the recorder started by the relaunch.
        m_config = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                   QStringLiteral("/Mirelcap/config.ini");
        QDir().mkpath(QFileInfo(m_config).path());
        Settings::open(m_config);
        setRelaunchProgram(QStringLiteral(MIRELCAP_BINARY));
    }

    // Runs before every data row too, so both "runas" rows begin without the device.
    void init() { QVERIFY(SoundServer::unloadSystemSoundSource()); }

    void cleanupTestCase()
    {
        SoundServer::unloadSystemSoundSource();
        if (m_presentAtStart)
            SoundServer::loadSystemSoundSource(false);
    }

    // A missing flag counts as a first start. The check answers false, yet the device is listed
    // afterwards and the flag is false, so registration happened in between without a message.
    void aFirstStartRegistersThroughTheRelaunch()
    {
        setFirst(QVariant());
        QVERIFY(!listed());
        QWidget window;
        MessageDismisser messages;
        QCOMPARE(check(&window), false);
        QCOMPARE(messages.texts, QStringList());
        QCOMPARE(first(), false);
        QVERIFY(listed());
    }

    void theRunasStartRegistersAndExits_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("runas") << QStringList{QStringLiteral("runas")};
        QTest::newRow("runas and more")
            << QStringList{QStringLiteral("runas"), QStringLiteral("--more")};
    }
    void theRunasStartRegistersAndExits()
    {
        QFETCH(QStringList, arguments);
        // Stored as true so that the false read back below must come from the started process.
        setFirst(true);
        QProcess recorder;
        recorder.start(QStringLiteral(MIRELCAP_BINARY), arguments);
        QVERIFY(recorder.waitForFinished(60000));
        QCOMPARE(recorder.exitStatus(), QProcess::NormalExit);
        QCOMPARE(recorder.exitCode(), 0);
        QCOMPARE(first(), false);
        QVERIFY(listed());
    }

    // The first-start flag outweighs a device that is already loaded: the check still answers
    // false, and the module count of 1 shows that no second copy was added.
    void aFirstStartRegistersEvenWithTheDevicePresent()
    {
        QVERIFY(registerAudioFilter(false));
        setFirst(true);
        MessageDismisser messages;
        QCOMPARE(check(nullptr), false);
        QCOMPARE(messages.texts, QStringList());
        QCOMPARE(first(), false);
        QCOMPARE(modules().size(), 1);
    }

    void aLaterStartWithTheDeviceShowsNothing()
    {
        QVERIFY(registerAudioFilter(false));
        setFirst(false);
        MessageDismisser messages;
        QCOMPARE(check(nullptr), true);
        QCOMPARE(messages.texts, QStringList());
    }

    void aLaterStartWithoutTheDeviceRegistersAgain()
    {
        setFirst(false);
        MessageDismisser messages;
        QCOMPARE(check(nullptr), false);
        QCOMPARE(messages.texts, QStringList());
        QVERIFY(listed());
    }

    // With no program to relaunch, the user gets one message and the flag still reads as a first
    // start.
    void aFailingRelaunchIsReported()
    {
        setFirst(QVariant());
        setRelaunchProgram(QStringLiteral("/nonexistent/Mirelcap"));
        MessageDismisser messages;
        const bool seen = check(nullptr);
        setRelaunchProgram(QStringLiteral(MIRELCAP_BINARY));
        QCOMPARE(seen, false);
        QCOMPARE(messages.texts, QStringList{kRelaunchFailed});
        QCOMPARE(first(), true);
        QVERIFY(!listed());
    }

    void registeringTwiceKeepsOneDevice()
    {
        QVERIFY(registerAudioFilter(false));
        QVERIFY(registerAudioFilter(false));
        // listed() could not tell one copy from two, so the modules are counted.
        QCOMPARE(modules().size(), 1);
    }

    void aForcedRepairRegistersAfresh()
    {
        QVERIFY(registerAudioFilter(true));
        QVERIFY(listed());
        const QStringList before = modules();
        QCOMPARE(before.size(), 1);
        QVERIFY(registerAudioFilter(true));
        const QStringList after = modules();
        QCOMPARE(after.size(), 1);
        // A reloaded module gets a new index, for example 12 before and 13 after, so different
        // lists prove that the forced call did not just keep the old one.
        QVERIFY(after != before);
        QVERIFY(listed());
    }

    void noSoundServerIsSaidPlainly()
    {
        const QByteArray server = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", "unix:/nonexistent/native");
        const bool registered = registerAudioFilter(true);
        setFirst(false);
        // With a missing program here, an attempted relaunch would give itself away by the message
        // aFailingRelaunchIsReported() expects.
        setRelaunchProgram(QStringLiteral("/nonexistent/Mirelcap"));
        MessageDismisser messages;
        const bool seen = check(nullptr);
        setRelaunchProgram(QStringLiteral(MIRELCAP_BINARY));
        qputenv("PULSE_SERVER", server);
        QCOMPARE(registered, false);
        QCOMPARE(seen, false);
        // No rights are missing: the user is told what is, and no relaunch
        // is tried.
        QCOMPARE(messages.texts.size(), 1);
        QVERIFY2(messages.texts.first().startsWith(QStringLiteral("没有声音服务应答")) &&
                     messages.texts.first().contains(QStringLiteral("不录制声音")),
                 qPrintable(messages.texts.first()));
    }
};

MIRELCAP_TEST_MAIN(TestAudioFilter)
#include "tst_audiofilter.moc"
