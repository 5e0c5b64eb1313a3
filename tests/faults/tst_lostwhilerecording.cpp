#include "../engine/mediaprobe.h"
#include "e2e/markerprocess.h"
#include "e2e/syncprobe.h"
#include "engine/segmentfolder.h"
#include "engine/settings.h"
#include "platform/soundserver.h"
#include "recordingbar.h"
#include "support/processes.h"
#include "support/testenvironment.h"
#include "windows/mainwindow.h"
#include "windows/messagedismisser.h"
#include "windows/videomessage.h"

#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <memory>
#include <vector>

using namespace RecordingBar;

namespace
{

// A null window, a missing label and a hidden one all give an empty text, so the waiting checks
// can call this before anything is shown.
QString labelText(QWidget *window, const char *name)
{
    auto *label = window ? window->findChild<QLabel *>(QLatin1String(name)) : nullptr;
    return label && label->isVisible() ? label->text() : QString();
}

// The loudest sample of the file's sound between two moments, in dB.
double loudest(const QString &path, double from_s, double to_s)
{
    QProcess ffmpeg;
    // Both -ss and -t stand before -i and so apply to the input: from 3.5 to 5.5 means a seek to
    // 3.5 and 2 seconds read. The volumedetect result is printed at info level, so the log level
    // is left alone.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-ss"), QString::number(from_s), QStringLiteral("-t"),
                  QString::number(to_s - from_s), QStringLiteral("-i"), path, QStringLiteral("-vn"),
                  QStringLiteral("-af"), QStringLiteral("volumedetect"), QStringLiteral("-f"),
                  QStringLiteral("null"), QStringLiteral("-")});
    ffmpeg.waitForFinished(kSlow_ms);
    static const QRegularExpression max(QStringLiteral("max_volume: (-?[0-9.]+|-inf) dB"));
    const QRegularExpressionMatch match =
        max.match(QString::fromUtf8(ffmpeg.readAllStandardError()));
    return match.hasMatch() ? match.captured(1).toDouble() : -1000.0;
}

// The test server's microphone, a remap of a sink that plays a tone: its
// module is unloaded and loaded again as a sound card comes and goes.
class Microphone
{
public:
    // Finds the module by its arguments in the tab-separated list of index, name and arguments,
    // and keeps those arguments for plugIn. False when there is no such module or the unload
    // failed.
    bool unplug()
    {
        const QString modules =
            toolOutput(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"),
                                                 QStringLiteral("modules")});
        for (const QString &line : modules.split(QLatin1Char('\n'))) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            // The space after the name keeps out sources whose names merely begin with microphone.
            if (fields.size() >= 3 &&
                fields.at(2).startsWith(QStringLiteral("source_name=microphone "))) {
                // Kept before the unload, as the server's list no longer shows them afterwards.
                m_arguments = fields.at(2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
                int code = -1;
                // Unloading by index takes this one module; by name it would take every remap
                // source.
                toolOutput(QStringLiteral("pactl"), {QStringLiteral("unload-module"), fields.at(0)},
                           &code);
                return code == 0;
            }
        }
        return false;
    }
    // Needs the arguments that unplug kept. Only loading the module decides the result, not making
    // it the default source.
    bool plugIn()
    {
        int code = -1;
        toolOutput(QStringLiteral("pactl"),
                   QStringList{QStringLiteral("load-module"), QStringLiteral("module-remap-source")}
                       << m_arguments,
                   &code);
        toolOutput(QStringLiteral("pactl"),
                   {QStringLiteral("set-default-source"), QStringLiteral("microphone")});
        return code == 0;
    }
    // A failed check leaves the test function at once, perhaps with the microphone still gone, and
    // later rows need it. The arguments stay set after plugIn, so the source list tells whether
    // there is anything left to do; the tabs make the name match a whole field.
    ~Microphone()
    {
        if (!m_arguments.isEmpty() &&
            !toolOutput(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"),
                                                  QStringLiteral("sources")})
                 .contains(QStringLiteral("\tmicrophone\t")))
            plugIn();
    }

private:
    // Empty until unplug has found the module.
    QStringList m_arguments;
};

// Busy loops in child processes, one a core and more, for as long as the
// object lives (and never longer than a minute).
class BusyMachine
{
public:
    explicit BusyMachine(int loops)
    {
        for (int i = 0; i < loops; ++i) {
            auto &loop = m_loops.emplace_back(std::make_unique<QProcess>());
            loop->start(QStringLiteral("timeout"),
                        {QStringLiteral("60"), QStringLiteral("sh"), QStringLiteral("-c"),
                         QStringLiteral("while :; do :; done")});
        }
    }
    ~BusyMachine()
    {
        // SIGKILL would end only `timeout` and leave its busy child running
        // for good; SIGTERM is passed on to the child.
        for (auto &loop : m_loops)
            loop->terminate();
        for (auto &loop : m_loops) {
            if (!loop->waitForFinished(5000))
                loop->kill();
            loop->waitForFinished();
        }
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_loops;
};

// A sound server of the test's own, which the test ends and starts again as
// a user's session does when its sound server crashes or is restarted:
// PulseAudio (its devices like a sound card's, made anew from its command
// line), or PipeWire's pulse server (PipeWire itself and WirePlumber stay;
// the devices a user added through it are added again). Its microphone hears
// a tone, its speaker is silent.
class PrivateSoundServer
{
public:
    enum class Kind { PulseAudio, PipeWire };

    explicit PrivateSoundServer(Kind kind) : m_kind(kind)
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("home"));
        QDir(m_dir.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ExeOwner);
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        m_environment.remove(QStringLiteral("PULSE_SERVER"));
        // PulseAudio would look for a session bus it has no use for here.
        m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                             QStringLiteral("disabled:"));
        if (kind == Kind::PipeWire) {
            const QString bus = QStringLiteral("unix:path=") + runtime() + QStringLiteral("/bus");
            m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
            startChild(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--address=") + bus});
            m_ready = waitFor(runtime() + QStringLiteral("/bus"));
            startChild(QStringLiteral("pipewire"), {});
            m_ready = m_ready && waitFor(runtime() + QStringLiteral("/pipewire-0"));
            startChild(QStringLiteral("wireplumber"), {});
        }
    }
    ~PrivateSoundServer()
    {
        kill();
        for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
            end(**it);
    }
    QByteArray address() const
    {
        return "unix:" + (m_kind == Kind::PulseAudio ? m_dir.filePath(QStringLiteral("native"))
                                                     : runtime() + QStringLiteral("/pulse/native"))
                             .toUtf8();
    }

    // The server up with its devices; the test's PULSE_SERVER names it.
    bool start()
    {
        if (!m_ready)
            return false;
        m_server.setProcessEnvironment(m_environment);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (m_kind == Kind::PulseAudio)
            m_server.start(
                QStringLiteral("pulseaudio"),
                {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                 QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                 QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") +
                     m_dir.filePath(QStringLiteral("native")),
                 QStringLiteral("--load=module-null-sink sink_name=speakers rate=48000"),
                 QStringLiteral("--load=module-null-sink sink_name=microphone_feed rate=48000"),
                 QStringLiteral("--load=module-sine sink=microphone_feed frequency=440"),
                 QStringLiteral("--load=module-remap-source source_name=microphone "
                                "master=microphone_feed.monitor")});
        else
            m_server.start(QStringLiteral("pipewire-pulse"), QStringList());
        if (!answers())
            return false;
        if (m_kind == Kind::PipeWire && !addDevices())
            return false;
        // Defaults need WirePlumber's settings store, which may come up late.
        return QTest::qWaitFor(
            [] {
                int sink = -1, source = -1;
                toolOutput(QStringLiteral("pactl"),
                           {QStringLiteral("set-default-sink"), QStringLiteral("speakers")}, &sink);
                toolOutput(QStringLiteral("pactl"),
                           {QStringLiteral("set-default-source"), QStringLiteral("microphone")},
                           &source);
                return sink == 0 && source == 0;
            },
            kSlow_ms);
    }
    // As a crash ends it: at once, its clients cut off.
    void kill()
    {
        end(m_tone);
        end(m_server);
    }

private:
    QString runtime() const { return m_dir.filePath(QStringLiteral("runtime")); }
    void startChild(const QString &program, const QStringList &arguments)
    {
        auto &child = m_children.emplace_back(std::make_unique<QProcess>());
        child->setProcessEnvironment(m_environment);
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child->start(program, arguments);
    }
    static bool waitFor(const QString &socket)
    {
        return QTest::qWaitFor([&] { return QFileInfo::exists(socket); }, kSlow_ms);
    }
    static void end(QProcess &process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.kill();
        process.waitForFinished();
    }
    static bool answers()
    {
        return QTest::qWaitFor(
            [] {
                int code = -1;
                toolOutput(QStringLiteral("pactl"), {QStringLiteral("info")}, &code);
                return code == 0;
            },
            kSlow_ms);
    }
    // As a user adds a virtual microphone, with a tone played into it.
    bool addDevices()
    {
        for (const QStringList &module :
             {QStringList{QStringLiteral("module-null-sink"), QStringLiteral("sink_name=speakers")},
              QStringList{QStringLiteral("module-null-sink"),
                          QStringLiteral("sink_name=microphone_feed")},
              QStringList{QStringLiteral("module-remap-source"),
                          QStringLiteral("source_name=microphone"),
                          QStringLiteral("master=microphone_feed.monitor")}}) {
            int code = -1;
            toolOutput(QStringLiteral("pactl"),
                       QStringList{QStringLiteral("load-module")} << module, &code);
            if (code != 0)
                return false;
        }
        QProcessEnvironment environment = m_environment;
        environment.insert(QStringLiteral("PULSE_SERVER"), QString::fromUtf8(address()));
        m_tone.setProcessEnvironment(environment);
        m_tone.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-re"),
                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("sine=frequency=440:sample_rate=48000"), QStringLiteral("-f"),
                      QStringLiteral("pulse"), QStringLiteral("-device"),
                      QStringLiteral("microphone_feed"), QStringLiteral("tone")});
        return QTest::qWaitFor(
            [] {
                return toolOutput(QStringLiteral("pactl"),
                                  {QStringLiteral("list"), QStringLiteral("short"),
                                   QStringLiteral("sources")})
                    .contains(QStringLiteral("\tmicrophone\t"));
            },
            kSlow_ms);
    }

    Kind m_kind;
    bool m_ready = true;
    QTemporaryDir m_dir;
    QProcessEnvironment m_environment;
    QProcess m_server;
    QProcess m_tone;
    std::vector<std::unique_ptr<QProcess>> m_children;
};

} // namespace

// What a recording loses while it goes on (its folder removed, a sound
// source gone from the sound server): the recording goes on, says so on the
// bar at once and with the saved file, and saves all that was not lost.
class TestLostWhileRecording : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    static constexpr int kPart_ms = 3000;
    static constexpr int kSettling_ms = 3500;

    static void recordFor(QElapsedTimer &clock, int until_ms)
    {
        QTest::qWait(qMax(0, until_ms - int(clock.elapsed())));
    }
    // Two markers, the first from_ms after the clock's start.
    static void flashTwice(QElapsedTimer &clock, MarkerProcess &marker, int from_ms)
    {
        for (int at_ms : {from_ms, from_ms + 1000}) {
            recordFor(clock, at_ms - MarkerProcess::kLead_ms);
            marker.flash();
        }
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("needs the test sound server");
        QVERIFY(settleReturningUser(work.filePath(QStringLiteral("unused"))));
    }

    // Loads the system sound device again in case a row failed while it was gone.
    void cleanup() { QVERIFY(SoundServer::loadSystemSoundSource(false)); }

    void theRestIsSavedAndTheLossTold_data()
    {
        QTest::addColumn<QString>("lost");
        QTest::addColumn<int>("audioType");
        QTest::addColumn<QString>("toldWhenLost");
        QTest::addColumn<QString>("toldWhenBack");
        QTest::addColumn<bool>("busy"); // every core kept busy from outside meanwhile
        QTest::newRow("output folder removed")
            << "folder" << 1 << "视频文件夹被删除" << QString() << false;
        QTest::newRow("output folder removed on a busy machine")
            << "folder" << 2 << "视频文件夹被删除" << QString() << true;
        // Another program (a sync tool, a script) makes the folder again at once.
        QTest::newRow("output folder removed and made again at once")
            << "folder again" << 1 << "视频文件夹被删除" << QString() << false;
        QTest::newRow("microphone unplugged and back")
            << "microphone" << 1 << "麦克风“microphone”已断开"
            << "麦克风“microphone”已重新接入" << false;
        QTest::newRow("system sound gone and back, with the microphone")
            << "system" << 2 << "系统声音“virtual-audio-capturer”已断开"
            << "系统声音“virtual-audio-capturer”已重新接入" << false;
        // A crash or a restart of the sound server: silence while it is away,
        // the sound again after and in step with the picture, and the system-sound source (which
        // lasts only while its server runs) there again.
        QTest::newRow("PulseAudio ended and started again, both sources")
            << "server" << 2 << "声音服务停止了"
            << "声音服务已恢复" << false;
        QTest::newRow("PipeWire's pulse server ended and started again, both sources")
            << "pipewire server" << 2 << "声音服务停止了"
            << "声音服务已恢复" << false;
    }

    void theRestIsSavedAndTheLossTold()
    {
        QFETCH(QString, lost);
        QFETCH(int, audioType);
        QFETCH(QString, toldWhenLost);
        QFETCH(QString, toldWhenBack);
        QFETCH(bool, busy);
        BusyMachine load(busy ? QThread::idealThreadCount() * 2 : 0);
        const bool serverLost = lost.endsWith(QLatin1String("server"));
        PrivateSoundServer server(lost.startsWith(QLatin1String("pipewire"))
                                      ? PrivateSoundServer::Kind::PipeWire
                                      : PrivateSoundServer::Kind::PulseAudio);
        const QByteArray testServer = qgetenv("PULSE_SERVER");
        auto restore = qScopeGuard([&] { qputenv("PULSE_SERVER", testServer); });
        if (serverLost) {
            qputenv("PULSE_SERVER", server.address());
            QVERIFY(server.start());
            QVERIFY(SoundServer::loadSystemSoundSource(false));
        }
        const QString output = work.filePath(QString::fromUtf8(QTest::currentDataTag()));
        Settings::setValue(SettingsKey::kVideo, SettingsKey::kOutputPath, output);
        Settings::setValue(SettingsKey::kVideo, SettingsKey::kAudioType, audioType);
        Microphone microphone;
        const QRect area(100, 100, 160, 120);
        // Flashes with their beeps before the loss and after the return, from
        // a marker playing on each run of the server.
        std::unique_ptr<MarkerProcess> marker;
        QList<double> late_ms;
        if (serverLost) {
            marker = std::make_unique<MarkerProcess>();
            QVERIFY(marker->start(QString::fromUtf8(server.address())));
            QVERIFY(marker->place().contains(area));
            // In the first seconds of a PulseAudio just started, a first
            // beep reads up to a third of a second off either way (or is
            // lost), at a recording's start as after the return: the markers
            // come once the server has settled.
            QTest::qWait(kSettling_ms);
        }
        MessageDismisser answerer;
        MainWindow window;
        QMetaObject::invokeMethod(&window, "on_screenSelected", Q_ARG(QRect, area));
        QTRY_VERIFY(shown<ScreenFloating>());
        // A recording that fails takes its bar with it.
        QPointer<ScreenFloating> bar = shown<ScreenFloating>();
        QString error;
        QVERIFY2(begin(*bar, &error), qPrintable(error));
        QElapsedTimer clock;
        clock.start();

        if (marker)
            flashTwice(clock, *marker, 1500);
        recordFor(clock, kPart_ms);
        const double lost_s = clock.elapsed() / 1000.0;
        const bool folderLost = lost.startsWith(QLatin1String("folder"));
        if (lost == QLatin1String("folder"))
            QCOMPARE(QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), output}), 0);
        else if (lost == QLatin1String("folder again"))
            QCOMPARE(QProcess::execute(QStringLiteral("sh"),
                                       {QStringLiteral("-c"),
                                        QStringLiteral("rm -rf \"$0\" && mkdir -p \"$0/TVX_TEMP\""),
                                        output}),
                     0);
        else if (lost == QLatin1String("microphone"))
            QVERIFY(microphone.unplug());
        else if (serverLost)
            server.kill();
        else
            QVERIFY(SoundServer::unloadSystemSoundSource());
        // Told on the bar while it records on.
        QTRY_VERIFY2_WITH_TIMEOUT(labelText(bar, "text_notice").contains(toldWhenLost),
                                  qPrintable(labelText(bar, "text_notice")), kSlow_ms);
        QVERIFY(bar);
        QTRY_COMPARE_WITH_TIMEOUT(bar->recording().state(), Recording::State::Recording, kSlow_ms);
        QVERIFY(QFileInfo::exists(SegmentFolder::path(output)));

        recordFor(clock, 2 * kPart_ms);
        const double back_s = clock.elapsed() / 1000.0;
        if (lost == QLatin1String("microphone"))
            QVERIFY(microphone.plugIn());
        else if (lost == QLatin1String("system"))
            QVERIFY(SoundServer::loadSystemSoundSource(false));
        else if (serverLost)
            QVERIFY(server.start());
        if (!toldWhenBack.isEmpty())
            QTRY_VERIFY2_WITH_TIMEOUT(labelText(bar, "text_notice").contains(toldWhenBack),
                                      qPrintable(labelText(bar, "text_notice")), kSlow_ms);
        if (serverLost)
            QTRY_VERIFY_WITH_TIMEOUT(toolOutput(QStringLiteral("pactl"),
                                                {QStringLiteral("list"), QStringLiteral("short"),
                                                 QStringLiteral("sources")})
                                         .contains(QLatin1String(SoundServer::kSystemSoundSource)),
                                     kSlow_ms);
        QVERIFY(bar);
        QTRY_COMPARE_WITH_TIMEOUT(bar->recording().state(), Recording::State::Recording, kSlow_ms);

        int until_ms = 3 * kPart_ms;
        if (marker) {
            // The old marker's window stays over the area until the new one covers it.
            auto fresh = std::make_unique<MarkerProcess>();
            QVERIFY(fresh->start(QString::fromUtf8(server.address())));
            late_ms = marker->lateness();
            marker = std::move(fresh);
            // As settled as before the loss.
            const int from_ms = int(clock.elapsed()) + kSettling_ms;
            flashTwice(clock, *marker, from_ms);
            until_ms = qMax(until_ms, from_ms + 1700);
        }
        recordFor(clock, until_ms);
        QMetaObject::invokeMethod(&window, "on_hotkey_stop");
        const double recorded_s = clock.elapsed() / 1000.0;
        QTRY_VERIFY_WITH_TIMEOUT(shown<VideoMessage>(), kSlow_ms);
        // No message box: neither ffmpeg's words nor the repair offer.
        QVERIFY2(answerer.texts.isEmpty(), qPrintable(answerer.texts.join(QLatin1Char('\n'))));

        // The notice tells the same.
        const QString remark = labelText(shown<VideoMessage>(), "text_remark");
        QVERIFY2(remark.contains(toldWhenLost) && remark.contains(toldWhenBack),
                 qPrintable(remark));
        const QStringList saved = QDir(output).entryList({QStringLiteral("*.mp4")}, QDir::Files);
        QCOMPARE(saved.size(), 1);
        const QString file = QDir(output).filePath(saved.first());
        QCOMPARE(decodeErrors(file), QString());
        const MediaInfo media = probeMedia(file);
        const double kept_s = folderLost ? recorded_s - lost_s : recorded_s;
        const QString spans =
            QStringLiteral("recorded %1 s, lost %2 s; saved picture %3 s, sound %4 s; %5")
                .arg(recorded_s)
                .arg(folderLost ? lost_s : 0.0)
                .arg(media.videoSpan_s)
                .arg(media.soundSpan_s)
                .arg(remark);
        qInfo().noquote() << spans;
        // A key's way to the recorder, and each change of segment.
        QVERIFY2(qAbs(media.videoSpan_s - kept_s) < 1.0, qPrintable(spans));
        QVERIFY2(qAbs(media.soundSpan_s - kept_s) < 1.0, qPrintable(spans));
        if (folderLost) {
            static const QRegularExpression seconds(QStringLiteral("此前录制的 ([0-9.]+) 秒"));
            const QRegularExpressionMatch told = seconds.match(remark);
            QVERIFY2(told.hasMatch() && qAbs(told.captured(1).toDouble() - lost_s) < 1.0,
                     qPrintable(spans));
        }
        if (lost == QLatin1String("microphone") || serverLost) {
            // The tone, then silence while it was gone, then the tone again.
            const double kGone_dB = -60;
            QVERIFY2(loudest(file, 0.5, lost_s - 0.5) > kGone_dB, qPrintable(spans));
            QVERIFY2(loudest(file, lost_s + 0.5, back_s - 0.5) < kGone_dB, qPrintable(spans));
            // A server that starts again is asked for again within half a second.
            const double settle_s = serverLost ? 1.5 : 1.0;
            QVERIFY2(loudest(file, back_s + settle_s, recorded_s - 0.5) > kGone_dB,
                     qPrintable(spans));
        }
        if (marker) {
            const SyncReading reading = SyncProbe::read(file);
            qInfo().noquote() << reading.summary();
            QCOMPARE(reading.flashes.size(), 4);
            late_ms << marker->lateness();
            const QList<double> offsets = productOffsets(reading, late_ms);
            qInfo() << "sound - picture, allowing for the marker's lateness" << late_ms
                    << "ms: before the loss" << offsets.mid(0, 2) << "after the return"
                    << offsets.mid(2);
            QCOMPARE(offsets.size(), 4);
            // The run after the return placed where it was heard, not where
            // its files were joined. (Before the loss is told for comparison:
            // a recording's start is the sync test's, on the servers people
            // run.) On PipeWire's pulse server just started, the whole
            // recording's sound reads 10 to 160 ms early from one run to the
            // next, before the loss as after it: told here, not yet held to
            // the bound.
            const bool held = !lost.startsWith(QLatin1String("pipewire"));
            for (double offset_ms : offsets.mid(2))
                QVERIFY2(!held || qAbs(offset_ms) <= MarkerProcess::kInStep_ms,
                         "sound out of step with picture after the return");
        }
        // Only the segments stay beside the saved file, no sound or timing files.
        QCOMPARE(QDir(SegmentFolder::path(output))
                     .entryList({QStringLiteral("*.mka"), QStringLiteral("*.sync")}, QDir::Files),
                 QStringList());
    }
};

MIRELCAP_TEST_MAIN(TestLostWhileRecording)
#include "tst_lostwhilerecording.moc"
