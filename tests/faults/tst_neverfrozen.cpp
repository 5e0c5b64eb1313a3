#include "engine/segmentfolder.h"
#include "engine/settings.h"
#include "platform/childprocess.h"
#include "platform/soundserver.h"
#include "recordingbar.h"
#include "support/eventloopprobe.h"
#include "support/testenvironment.h"
#include "windows/audiofilter.h"
#include "windows/mainwindow.h"
#include "windows/messagedismisser.h"
#include "windows/videomessage.h"

#include <QComboBox>
#include <QLocalServer>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <vector>

using namespace RecordingBar;

// The windows keep answering through a whole recording: no step of it
// (start, pause, continue, stop with its join, a change of sound source)
// holds the event loop longer than a couple of frames, with each sound
// choice on the real sound server and ffmpeg.
class TestNeverFrozen : public QObject
{
    Q_OBJECT

    static constexpr qint64 kLongestStall_ms = 100;
    static constexpr int kPart_ms = 2000;
    static constexpr int kAfterStep_ms = 500;

    QTemporaryDir work;

    // Runs a step and waits for what it leads to, and for what follows it a
    // little longer; the longest stall on the way, with its name, joins the
    // report.
    template <typename Step, typename Done>
    static bool measure(const char *name, Step step, Done done, QStringList *report,
                        qint64 *longest)
    {
        EventLoopProbe probe;
        step();
        const bool reached = QTest::qWaitFor(done, kSlow_ms);
        QTest::qWait(kAfterStep_ms);
        *report << QStringLiteral("%1 %2 ms").arg(QLatin1String(name)).arg(probe.longestStall_ms());
        *longest = qMax(*longest, probe.longestStall_ms());
        return reached;
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("needs the test sound server");
        QVERIFY(settleReturningUser(work.filePath(QStringLiteral("unused"))));
        // The first window of a process loads its fonts and styles once;
        // what is measured is what every start does.
        MainWindow warmUp;
        QVERIFY(QTest::qWaitForWindowExposed(&warmUp));
        QTRY_VERIFY_WITH_TIMEOUT(!warmUp.findChild<AudioFilterCheck *>(), kSlow_ms);
    }

    void aRecordingNeverHoldsTheWindows_data()
    {
        QTest::addColumn<int>("audioType");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("system sound") << 0 << false;
        QTest::newRow("microphone") << 1 << false;
        QTest::newRow("both") << 2 << false;
        QTest::newRow("no sound") << 3 << false;
        // Every core busy: a start or end of ffmpeg that is waited for
        // shows as a stall here.
        QTest::newRow("both, loaded machine") << 2 << true;
    }

    void aRecordingNeverHoldsTheWindows()
    {
        QFETCH(int, audioType);
        QFETCH(bool, loaded);
        std::vector<std::unique_ptr<ChildProcess>> load;
        for (int i = 0; loaded && i < QThread::idealThreadCount(); ++i) {
            load.push_back(std::make_unique<ChildProcess>());
            load.back()->start(QStringLiteral("sh"),
                               {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
        }
        const QString output = work.filePath(QString::fromUtf8(QTest::currentDataTag()));
        Settings::setValue(SettingsKey::kVideo, SettingsKey::kOutputPath, output);
        Settings::setValue(SettingsKey::kVideo, SettingsKey::kAudioType, audioType);
        MessageDismisser answerer;
        QStringList report;
        qint64 longest = 0;
        std::unique_ptr<MainWindow> shownWindow;
        QVERIFY(measure(
            "start-up and its sound check", [&] { shownWindow = std::make_unique<MainWindow>(); },
            [&] {
                return shownWindow->isVisible() && !shownWindow->findChild<AudioFilterCheck *>();
            },
            &report, &longest));
        MainWindow &window = *shownWindow;
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto *sound = window.findChild<QComboBox *>(QStringLiteral("cbox_audio"));
        QVERIFY(sound);
        const int other = (audioType + 1) % sound->count();
        QVERIFY(measure(
            "sound source changed", [&] { sound->setCurrentIndex(other); }, [] { return true; },
            &report, &longest));
        QVERIFY(measure(
            "sound source changed back", [&] { sound->setCurrentIndex(audioType); },
            [] { return true; }, &report, &longest));

        // The whole screen: the encoder has most to finish at a pause.
        QMetaObject::invokeMethod(&window, "on_screenSelected",
                                  Q_ARG(QRect, QRect(0, 0, 1920, 1080)));
        QTRY_VERIFY(shown<ScreenFloating>());
        ScreenFloating *bar = shown<ScreenFloating>();
        const auto state = [bar] { return bar->recording().state(); };
        QTest::qWait(1000);
        QVERIFY(measure(
            "start", [&] { QMetaObject::invokeMethod(&window, "on_hotkey_start"); },
            [&] { return state() == Recording::State::Recording; }, &report, &longest));
        QTest::qWait(kPart_ms);
        QVERIFY(measure(
            "pause", [&] { QMetaObject::invokeMethod(&window, "on_hotkey_pause"); },
            [&] { return state() == Recording::State::Paused; }, &report, &longest));
        QTest::qWait(kPart_ms);
        QVERIFY(measure(
            "continue", [&] { QMetaObject::invokeMethod(&window, "on_hotkey_pause"); },
            [&] { return state() == Recording::State::Recording; }, &report, &longest));
        QTest::qWait(kPart_ms);
        QVERIFY(measure(
            "stop, join and notice", [&] { QMetaObject::invokeMethod(&window, "on_hotkey_stop"); },
            [] { return shown<VideoMessage>() != nullptr; }, &report, &longest));
        QVERIFY2(answerer.texts.isEmpty(), qPrintable(answerer.texts.join(QLatin1Char('\n'))));
        qInfo().noquote() << "longest stalls:" << report.join(QStringLiteral(", "));
        QVERIFY2(longest <= kLongestStall_ms, qPrintable(report.join(QStringLiteral(", "))));
    }

    void aSoundServiceThatDoesNotAnswer_data()
    {
        QTest::addColumn<bool>("hungPactl");
        // It takes connections and never answers: choosing a sound and
        // starting still leave the windows answering, whatever the recorder
        // then says.
        QTest::newRow("a hung sound server") << false;
        // pactl never answers (a server stuck in its start) while the
        // system-sound device is missing: the recording fails, and the
        // repair the user accepts runs pactl.
        QTest::newRow("a hung pactl, the repair accepted") << true;
    }

    void aSoundServiceThatDoesNotAnswer()
    {
        QFETCH(bool, hungPactl);
        QLocalServer hung;
        const QByteArray server = qgetenv("PULSE_SERVER");
        const QByteArray path = qgetenv("PATH");
        if (hungPactl) {
            const QString bin = work.filePath(QStringLiteral("hung-pactl"));
            QVERIFY(QDir().mkpath(bin));
            QFile pactl(bin + QStringLiteral("/pactl"));
            QVERIFY(pactl.open(QIODevice::WriteOnly));
            pactl.write("#!/bin/sh\nexec sleep infinity\n");
            pactl.close();
            QVERIFY(pactl.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            QVERIFY(SoundServer::unloadSystemSoundSource());
            qputenv("PATH", QFile::encodeName(bin) + ':' + path);
        } else {
            QVERIFY(hung.listen(work.filePath(QStringLiteral("hung-native"))));
            // Taken (so the next ones are too), never answered.
            connect(&hung, &QLocalServer::newConnection, &hung,
                    [&] { hung.nextPendingConnection(); });
            qputenv("PULSE_SERVER", "unix:" + hung.fullServerName().toUtf8());
        }
        Settings::setValue(SettingsKey::kVideo, SettingsKey::kOutputPath,
                           work.filePath(QString::fromUtf8(QTest::currentDataTag())));
        Settings::setValue(SettingsKey::kVideo, SettingsKey::kAudioType, 1);
        QStringList report;
        qint64 longest = 0;
        bool told = false;
        {
            MessageDismisser answerer;
            std::unique_ptr<MainWindow> shownWindow;
            measure(
                "start-up", [&] { shownWindow = std::make_unique<MainWindow>(); },
                [&] { return shownWindow->isVisible(); }, &report, &longest);
            MainWindow &window = *shownWindow;
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            auto *sound = window.findChild<QComboBox *>(QStringLiteral("cbox_audio"));
            QVERIFY(sound);
            measure(
                "system sound chosen", [&] { sound->setCurrentIndex(0); }, [] { return true; },
                &report, &longest);
            QMetaObject::invokeMethod(&window, "on_screenSelected",
                                      Q_ARG(QRect, QRect(100, 100, 320, 240)));
            QTRY_VERIFY(shown<ScreenFloating>());
            ScreenFloating *bar = shown<ScreenFloating>();
            told = measure(
                "start", [&] { QMetaObject::invokeMethod(&window, "on_hotkey_start"); },
                [&] {
                    if (hungPactl)
                        return answerer.texts.contains(QStringLiteral("是否尝试修复？"));
                    return bar->recording().state() == Recording::State::Failed ||
                           !answerer.texts.isEmpty();
                },
                &report, &longest);
            qInfo().noquote() << "told:" << answerer.texts.join(QStringLiteral(" | "));
        }
        qputenv("PULSE_SERVER", server);
        qputenv("PATH", path);
        if (hungPactl) {
            QVERIFY(SoundServer::loadSystemSoundSource(false));
            QVERIFY(told);
        }
        qInfo().noquote() << "longest stalls:" << report.join(QStringLiteral(", "));
        QVERIFY2(longest <= kLongestStall_ms, qPrintable(report.join(QStringLiteral(", "))));
    }

    // An interrupted recording on a disk whose every read comes late: its
    // segments are read through before the join, and the windows answer
    // meanwhile.
    void aRecoveryOnASlowDisk()
    {
        const QString output = work.filePath(QStringLiteral("slow disk"));
        const QString backing = work.filePath(QStringLiteral("slow disk backing"));
        const QString segments = SegmentFolder::path(output);
        QVERIFY(QDir().mkpath(backing) && QDir().mkpath(segments));
        // Cut short: no timing beside them, so each is measured by reading it.
        const QString take = QStringLiteral("Tavrix录屏 2026-01-02 03-04-05");
        for (int i = 0; i < 3; ++i)
            QVERIFY(writeSegment(backing + QStringLiteral("/%1@%2.mp4").arg(take).arg(i), 3));
        QProcess disk;
        disk.setProcessChannelMode(QProcess::ForwardedChannels);
        disk.start(QStringLiteral(SLOWDISK), {backing, segments, QStringLiteral("100")});
        QTRY_VERIFY(QFile::exists(segments + QStringLiteral("/%1@0.mp4").arg(take)));
        Settings::setValue(SettingsKey::kVideo, SettingsKey::kOutputPath, output);
        Settings::setValue(SettingsKey::kVideo, SettingsKey::kAudioType, 3);
        QStringList report;
        qint64 longest = 0;
        bool saved = false;
        {
            MessageDismisser answerer;
            std::unique_ptr<MainWindow> shownWindow;
            saved = measure(
                "start-up, the recovery's question and its join",
                [&] { shownWindow = std::make_unique<MainWindow>(); },
                [&] { return shown<VideoMessage>() != nullptr; }, &report, &longest);
            qInfo().noquote() << "told:" << answerer.texts.join(QStringLiteral(" | "));
        }
        ::kill(pid_t(disk.processId()), SIGTERM);
        QVERIFY(disk.waitForFinished(10000));
        QVERIFY(saved);
        QVERIFY(QFile::exists(output + QLatin1Char('/') + take + QStringLiteral(".mp4")));
        qInfo().noquote() << "longest stalls:" << report.join(QStringLiteral(", "));
        QVERIFY2(longest <= kLongestStall_ms, qPrintable(report.join(QStringLiteral(", "))));
    }
};

MIRELCAP_TEST_MAIN(TestNeverFrozen)
#include "tst_neverfrozen.moc"
