#include "e2e/markerprocess.h"
#include "e2e/recordersession.h"
#include "e2e/syncprobe.h"
#include "support/soundservers.h"
#include "support/testenvironment.h"
#include "wayland/gnomesession.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <vector>

// Sound and picture of a paused recording on the sound servers people run,
// through the built recorder driven by keys: a window flashes white while a
// beep plays at the same moment; the saved file must hold every flash, each
// with its beep, and all the picture that was recorded.
class TestAvSync : public QObject
{
    Q_OBJECT

    using Window = RecorderSession::Window;
    static constexpr int kWindowTimeout_ms = 60000;
    static constexpr int kSegment_ms = 2500;
    static constexpr int kPause_ms = 1000;
    static constexpr int kPauses = 5;
    static constexpr int kMarkerLead_ms = MarkerProcess::kLead_ms;
    static constexpr double kPictureTolerance_s = 0.5;
    static constexpr double kDurationTolerance_s = 0.1;
    // What the markers themselves may misread.
    static constexpr double kMarkerError_ms = 50;

    // Flashes in each segment, ms after the key that began it: irregular,
    // and clear of the keys. Another one in the middle of every pause must
    // not be recorded.
    const QList<QList<int>> kSegmentMarkers_ms{{650, 1500}, {800, 1750}, {550, 1450},
                                               {900, 1700}, {700, 1600}, {600, 1550}};
    static constexpr int kPauseMarker_ms = 500;
    static constexpr int kLongPause_ms = 2000;
    // As soon after a key as the marker can be asked for a flash.
    static constexpr int kFirstMarkerSoon_ms = kMarkerLead_ms + 50;

    enum Sound { SystemSound = 0, Microphone = 1, Both = 2 };

    // Run inside the test command's GNOME Wayland session instead of the X
    // test display: the picture then comes through the desktop portal.
    static bool onGnome() { return qEnvironmentVariableIsSet("MIRELCAP_AVSYNC_ON_GNOME"); }

    static QProcessEnvironment environmentFor(const QString &server)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PULSE_SERVER"), server);
        return environment;
    }

    // Waits through one stretch of the recording, asking for each marker
    // in time, then presses endKey; returns the stretch's length as timed.
    static double runStretch(QElapsedTimer &stretch, MarkerProcess &marker,
                             const QList<int> &markers_ms, int duration_ms, const QString &endKey)
    {
        for (int at_ms : markers_ms) {
            QTest::qWait(qMax(0, at_ms - kMarkerLead_ms - int(stretch.elapsed())));
            marker.flash();
        }
        QTest::qWait(qMax(0, duration_ms - int(stretch.elapsed())));
        if (!endKey.isEmpty())
            RecorderSession::key(endKey);
        return stretch.elapsed() / 1000.0;
    }

    // The main window up; a first start on a sound server without the
    // system-sound source asks before registering it: let it.
    static bool waitForMainWindow(RecorderSession &recorder)
    {
        return QTest::qWaitFor(
            [&] {
                if (recorder.isShown(Window::Message))
                    recorder.acceptMessage();
                return recorder.isShown(Window::Main) && !recorder.isShown(Window::Message);
            },
            kWindowTimeout_ms);
    }

    static void checkTimestamps(const SyncReading &reading)
    {
        QVERIFY2(reading.format_s > 0, "the file has no duration");
        for (double stream_s : {reading.video_s, reading.audio_s})
            QVERIFY2(qAbs(stream_s - reading.format_s) <= kDurationTolerance_s,
                     "a stream's duration differs from the file's");
    }

    static void checkMarkers(const SyncReading &reading, int expected, bool beeps)
    {
        QVERIFY2(reading.flashes.size() == expected, "flashes lost or recorded in a pause");
        if (!beeps) {
            QVERIFY2(reading.soundPeak > 0.01, "no sound");
            return;
        }
        QVERIFY2(reading.beeps.size() == expected, "beeps lost or recorded in a pause");
        QVERIFY2(reading.offsets_ms().size() == expected, "a flash without its beep");
    }

private slots:
    void initTestCase()
    {
        for (const char *tool : {"xdotool", "ffprobe", "pactl"})
            QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(), tool);
    }

    // The measure itself, on plain ffmpeg recording the card-like server's
    // speakers and the marker window. ffmpeg starts each input's clock at
    // its first packet, so its sound is late by the time between its
    // inputs' starts (from its log); beyond that the markers must read 0,
    // less the up to one frame a flash waits for the next grab (about
    // -17 ms on average). Every grab keeps its own time: ffmpeg's
    // constant-rate output would put the picture a frame behind at each
    // late grab of a loaded machine.
    void theMarkersReadTheOffsetOfPlainFfmpeg()
    {
        if (onGnome())
            QSKIP("plain ffmpeg grabs X screens only; the markers are measured on the X display");
        const QString server = qEnvironmentVariable("PULSE_SERVER");
        MarkerProcess marker;
        QVERIFY(marker.start(server));
        const QString sink = RecorderSession::run(QStringLiteral("pactl"), {"get-default-sink"});
        QTemporaryDir output;
        const QString file = output.filePath(QStringLiteral("plain.mp4"));
        QProcess ffmpeg;
        ffmpeg.setProcessEnvironment(environmentFor(server));
        ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
        ffmpeg.start(
            QStringLiteral("ffmpeg"),
            QStringLiteral("-y -f pulse -i %1.monitor -f x11grab -framerate 29.97 "
                           "-draw_mouse 0 -video_size %2x%3 -i %4+%5,%6 -fps_mode passthrough "
                           "-enc_time_base -1 -c:v libx264 "
                           "-preset ultrafast -pix_fmt yuv420p -c:a aac %7")
                .arg(sink)
                .arg(marker.place().width())
                .arg(marker.place().height())
                .arg(qEnvironmentVariable("DISPLAY"))
                .arg(marker.place().x())
                .arg(marker.place().y())
                .arg(file)
                .split(' '));
        QByteArray log;
        QVERIFY(QTest::qWaitFor(
            [&] {
                log += ffmpeg.readAll();
                return log.contains("frame=");
            },
            kWindowTimeout_ms));
        QElapsedTimer stretch;
        stretch.start();
        const QList<int> markers_ms{800, 1900, 2800, 4100, 4900, 6200};
        runStretch(stretch, marker, markers_ms, 7500, QString());
        ffmpeg.write("q");
        QVERIFY(ffmpeg.waitForFinished(kWindowTimeout_ms));

        const QRegularExpression starts(
            QStringLiteral(
                "Input #0, pulse.*start: ([0-9.]+).*Input #1, x11grab.*start: ([0-9.]+)"),
            QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch match = starts.match(QString::fromUtf8(log));
        QVERIFY2(match.hasMatch(), log.constData());
        const double inputs_ms =
            (match.captured(2).toDouble() - match.captured(1).toDouble()) * 1000;
        const SyncReading reading = SyncProbe::read(file);
        qInfo().noquote() << "plain ffmpeg, card-like:" << reading.summary()
                          << "; its picture input started" << inputs_ms << "ms after its sound";
        QVERIFY2(reading.error.isEmpty(), qPrintable(reading.error));
        checkMarkers(reading, markers_ms.size(), true);
        if (QTest::currentTestFailed())
            return;
        QList<double> offsets = productOffsets(reading, marker.lateness());
        qInfo() << "the marker's flashes came" << marker.lateness() << "ms late";
        QVERIFY2(offsets.size() == markers_ms.size(), "the marker did not report every flash");
        // Single markers scatter by a frame.
        std::sort(offsets.begin(), offsets.end());
        const double median_ms = offsets.at(offsets.size() / 2) - inputs_ms;
        qInfo() << "beyond ffmpeg's own offset the markers read" << median_ms << "ms (median)";
        QVERIFY2(qAbs(median_ms) < kMarkerError_ms, "the markers misread plain ffmpeg");
    }

    void keepsPictureAndSoundInStepThroughPauses_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("sound");
        // Processes that keep the machine's processors busy meanwhile.
        QTest::addColumn<int>("busy");
        // Long pauses, a beep in each, and each segment's first beep right
        // after its key: what a pause's sound would spoil.
        QTest::addColumn<bool>("longPauses");
        if (onGnome()) {
            QTest::newRow("GNOME Wayland, PipeWire, both")
                << qEnvironmentVariable("PULSE_SERVER") << int(Both) << 0 << false;
            return;
        }
        const QList<QPair<QString, QString>> servers = testSoundServers();
        if (servers.isEmpty())
            QTest::newRow("no sound servers named in MIRELCAP_SOUND_SERVERS")
                << QString() << 0 << 0 << false;
        for (const auto &server : servers) {
            const QByteArray name = server.first.toUtf8();
            QTest::addRow("%s, system sound", name.constData())
                << server.second << int(SystemSound) << 0 << false;
            QTest::addRow("%s, microphone", name.constData())
                << server.second << int(Microphone) << 0 << false;
            QTest::addRow("%s, both", name.constData()) << server.second << int(Both) << 0 << false;
            // Stock PulseAudio suspends an idle monitor and hands a run its
            // sound in large blocks: the runs kept through a pause see most.
            if (server.first == QLatin1String("stock")) {
                QTest::addRow("%s, system sound, long pauses, a beep right after each continue",
                              name.constData())
                    << server.second << int(SystemSound) << 0 << true;
                QTest::addRow("%s, both, long pauses, a beep right after each continue",
                              name.constData())
                    << server.second << int(Both) << 0 << true;
            }
        }
        if (!servers.isEmpty())
            QTest::addRow("%s, both, two busy processes beside it",
                          servers.last().first.toUtf8().constData())
                << servers.last().second << int(Both) << 2 << false;
    }

    void keepsPictureAndSoundInStepThroughPauses()
    {
        QFETCH(QString, server);
        QFETCH(int, sound);
        QFETCH(int, busy);
        QFETCH(bool, longPauses);
        QVERIFY2(!server.isEmpty(), "the test session starts the sound servers");
        QList<QList<int>> segmentMarkers_ms = kSegmentMarkers_ms;
        if (longPauses)
            for (QList<int> &markers : segmentMarkers_ms)
                markers.first() = kFirstMarkerSoon_ms;
        const int pause_ms = longPauses ? kLongPause_ms : kPause_ms;
        const int pauseMarker_ms = longPauses ? kLongPause_ms / 2 : kPauseMarker_ms;
        std::vector<std::unique_ptr<QProcess>> busyProcesses;
        for (int i = 0; i < busy; ++i) {
            busyProcesses.push_back(std::make_unique<QProcess>());
            busyProcesses.back()->start("sh", {"-c", "while :; do :; done"});
            QVERIFY(busyProcesses.back()->waitForStarted());
        }
        auto ends = qScopeGuard([&] {
            for (auto &process : busyProcesses) {
                process->kill();
                process->waitForFinished();
            }
        });
        MarkerProcess marker;
        QVERIFY(marker.start(server));

        QTemporaryDir output;
        RecorderSession::writeConfig(sound, 0, output.path());
        RecorderSession recorder;
        recorder.setEnvironment(environmentFor(server));
        if (onGnome()) {
            const QString grant = GnomeSession::grantScreen();
            QVERIFY(!grant.isEmpty());
            RecorderSession::writeConfigValue("screencast/restore_token", grant);
            // The offer of desktop shortcuts was answered at an earlier start.
            RecorderSession::writeConfigValue("hotkey/desktop_shortcuts_offered", true);
            recorder.setEnvironment("XDG_SESSION_TYPE", "wayland");
            recorder.setEnvironment("WAYLAND_DISPLAY", qEnvironmentVariable("WAYLAND_DISPLAY"));
        }
        QVERIFY(recorder.start());
        QVERIFY(waitForMainWindow(recorder));

        RecorderSession::key("F6");
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isShown(Window::Overlay), kWindowTimeout_ms);
        const QRect area = marker.place();
        RecorderSession::drag(area.topLeft(), area.bottomRight() + QPoint(1, 1));
        RecorderSession::click(area.center(), 2);
        // The pointer out of the picture, as a hand moves to the keys.
        RecorderSession::xdotool({"mousemove", "--sync", "1900", "1060"});
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isShown(Window::Bar), kWindowTimeout_ms);
        QTest::qWait(1000);

        RecorderSession::key("F6");
        QElapsedTimer stretch;
        stretch.start();
        double recorded_s = 0;
        for (int segment = 0; segment <= kPauses; ++segment) {
            const bool last = segment == kPauses;
            recorded_s += runStretch(stretch, marker, segmentMarkers_ms[segment], kSegment_ms,
                                     last ? "F7" : "F8");
            if (last)
                break;
            stretch.start();
            runStretch(stretch, marker, {pauseMarker_ms}, pause_ms, "F8");
            stretch.start();
        }

        QTRY_VERIFY_WITH_TIMEOUT(recorder.isShown(Window::Notice) ||
                                     recorder.isShown(Window::Message),
                                 kWindowTimeout_ms);
        const QStringList saved = QDir(output.path()).entryList({"*.mp4"}, QDir::Files);
        qInfo().noquote() << QTest::currentDataTag() << ": recorded" << recorded_s << "s; saved"
                          << saved;
        QVERIFY2(!recorder.isShown(Window::Message), "the recorder reported a failure");
        QCOMPARE(saved.size(), 1);
        // Each segment tells how many of its frames the encoder could not take.
        const QString said = recorder.output();
        QCOMPARE(said.count(QStringLiteral("frames dropped")), kPauses + 1);

        const SyncReading reading = SyncProbe::read(output.filePath(saved.first()));
        qInfo().noquote() << QTest::currentDataTag() << ":" << reading.summary();
        QVERIFY2(reading.error.isEmpty(), qPrintable(reading.error));
        checkTimestamps(reading);
        if (QTest::currentTestFailed())
            return;
        // Each segment's picture within the tolerance of its recorded time;
        // the file shows their sum.
        QVERIFY2(qAbs(reading.video_s - recorded_s) <= kPictureTolerance_s * (kPauses + 1),
                 "picture shorter or longer than the recorded time");
        QVERIFY2(reading.longestGap_s <= kPictureTolerance_s, "picture missing inside the file");
        const bool beeps = sound != Microphone || marker.microphoneHears();
        int expected = 0;
        for (const QList<int> &markers : segmentMarkers_ms)
            expected += markers.size();
        checkMarkers(reading, expected, beeps);
        if (QTest::currentTestFailed() || !beeps)
            return;
        // The flashes asked for in pauses were not recorded.
        QList<double> recorded_ms;
        const QList<double> late_ms = marker.lateness();
        int asked = 0;
        for (int segment = 0; segment <= kPauses; ++segment) {
            recorded_ms << late_ms.mid(asked, segmentMarkers_ms[segment].size());
            asked += segmentMarkers_ms[segment].size() + 1;
        }
        const QList<double> offsets = productOffsets(reading, recorded_ms);
        qInfo() << "allowing for the marker's lateness" << recorded_ms << "ms:" << offsets;
        QVERIFY2(offsets.size() == expected, "the marker did not report every flash");
        for (double offset_ms : offsets)
            QVERIFY2(qAbs(offset_ms) <= MarkerProcess::kInStep_ms,
                     "sound out of step with picture");
    }
};

MIRELCAP_GNOME_TEST_MAIN(TestAvSync, qEnvironmentVariableIsSet("MIRELCAP_AVSYNC_ON_GNOME"))
#include "tst_avsync.moc"
