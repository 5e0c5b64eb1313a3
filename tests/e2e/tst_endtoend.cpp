#include "../engine/mediaprobe.h"
#include "e2e/recordersession.h"
#include "platform/soundserver.h"
#include "support/processes.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

// The built recorder, used as a user would: global keys, a dragged area, a
// double click, the bar's keys; the saved video is checked with ffprobe.
class TestEndToEnd : public QObject
{
    Q_OBJECT

    using Window = RecorderSession::Window;
    static constexpr int kWindowTimeout_ms = 60000;

    // Videos in the output folder itself (the segments live in TVX_TEMP).
    static QStringList videos(const QString &folder)
    {
        return QDir(folder).entryList({"*.mp4", "*.flv"}, QDir::Files);
    }

    // Recording time as the user counts it: from pressing a key that starts
    // or continues the recording until the key that pauses or stops it.
    static void recordFor(QElapsedTimer &segment, int duration_ms, const QString &endKey,
                          double &recorded_s)
    {
        QTest::qWait(qMax(0, duration_ms - int(segment.elapsed())));
        RecorderSession::key(endKey);
        recorded_s += segment.elapsed() / 1000.0;
    }

    // A returning user's recorder with the given options, its main window up.
    static bool startRecorder(RecorderSession &recorder, int audioType, int format,
                              const QString &outputFolder)
    {
        RecorderSession::writeConfig(audioType, format, outputFolder);
        return recorder.start() &&
               QTest::qWaitFor([&] { return recorder.isShown(Window::Main); }, kWindowTimeout_ms);
    }

private slots:
    void initTestCase()
    {
        for (const char *tool : {"xdotool", "ffprobe", "pactl"}) {
            if (QStandardPaths::findExecutable(tool).isEmpty())
                QSKIP("needs xdotool, ffprobe and pactl");
        }
        // A returning user: the system-sound device is there, no first-start
        // question comes up.
        QVERIFY(SoundServer::loadSystemSoundSource(true));
    }

    void recordsTheSelectedArea_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("pauses");
        QTest::addColumn<QString>("extension");
        QTest::newRow("mp4, paused once, joined") << 0 << 1 << "mp4";
        QTest::newRow("mp4, one segment, renamed") << 0 << 0 << "mp4";
        QTest::newRow("flv, one segment, renamed") << 1 << 0 << "flv";
    }

    void recordsTheSelectedArea()
    {
        QFETCH(int, format);
        QFETCH(int, pauses);
        QFETCH(QString, extension);
        QTemporaryDir output;
        RecorderSession recorder;
        QVERIFY(startRecorder(recorder, 1, format, output.path()));

        // An odd-sized area: the video gets the even size below it.
        RecorderSession::key("F6");
        const QRect area(301, 203, 401, 301);
        QVERIFY(recorder.selectArea(area));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isShown(Window::Bar), kWindowTimeout_ms);
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.isShown(Window::Main), kWindowTimeout_ms);
        // Centred under the area.
        const QPoint barPlace(area.left() + area.width() / 2 - 216 / 2, area.bottom() + 1);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.find(Window::Bar).topLeft(), barPlace,
                                  kWindowTimeout_ms);

        RecorderSession::key("F6");
        QElapsedTimer segment;
        segment.start();
        double recorded_s = 0;
        for (int pause = 0; pause < pauses; ++pause) {
            recordFor(segment, 4000, "F8", recorded_s);
            QTRY_VERIFY_WITH_TIMEOUT(!recorder.isCapturing(), kWindowTimeout_ms);
            RecorderSession::key("F8");
            segment.start();
        }

        // Meanwhile a second start gives way to this one.
        RecorderSession second;
        QVERIFY(second.start());
        QTRY_VERIFY_WITH_TIMEOUT(!second.isRunning(), kWindowTimeout_ms);
        QVERIFY(recorder.isRunning());

        recordFor(segment, 4000, "F7", recorded_s);

        // The window comes back from its minimised state while the segment is
        // saved, so it is judged once the notice is up, the last step.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isShown(Window::Main) && recorder.isShown(Window::Notice),
                                 kWindowTimeout_ms);
        const QPoint centred = RecorderSession::centredOnScreen(recorder.find(Window::Main).size());
        QTRY_COMPARE_WITH_TIMEOUT(recorder.find(Window::Main).topLeft(), centred,
                                  kWindowTimeout_ms);
        QCOMPARE(recorder.find(Window::Notice).topLeft(),
                 recorder.find(Window::Main).bottomLeft() + QPoint(0, 4));
        QVERIFY(!recorder.isShown(Window::Bar));

        const QStringList saved = videos(output.path());
        QCOMPARE(saved.size(), 1);
        QVERIFY2(saved.first().startsWith("Tavrix录屏 ") && !saved.first().contains('@') &&
                     saved.first().endsWith("." + extension),
                 qPrintable(saved.first()));
        const MediaInfo video = probeMedia(output.filePath(saved.first()));
        QVERIFY2(video.error.isEmpty(), qPrintable(video.error));
        QCOMPARE(video.first("video").codec, QStringLiteral("h264"));
        QCOMPARE(QSize(video.first("video").width, video.first("video").height), QSize(400, 300));
        const QString durations =
            QStringLiteral("recorded %1 s; file %2 s, picture %3 s, sound %4 s")
                .arg(recorded_s)
                .arg(video.duration_s)
                .arg(video.videoSpan_s)
                .arg(video.soundSpan_s);
        qInfo().noquote() << durations;
        // Each segment as long as it was recorded: the picture is taken from
        // the key on, whenever the encoder starts. What is allowed is the
        // time a key takes to reach the recorder.
        const double tolerance_s = 0.25 * (pauses + 1);
        for (double duration_s : {video.duration_s, video.videoSpan_s, video.soundSpan_s})
            QVERIFY2(qAbs(duration_s - recorded_s) <= tolerance_s, qPrintable(durations));
        // The area stayed still, so few frames were written: it still plays
        // from anywhere.
        for (double at : {0.3, 0.5, 0.9})
            QVERIFY2(!greyFrame(output.filePath(saved.first()), at * video.duration_s, 400, 300)
                          .isEmpty(),
                     qPrintable(QStringLiteral("no picture at %1 s").arg(at * video.duration_s)));
    }

    void aFailedRecordingOffersTheRepair()
    {
        QTemporaryDir output;
        RecorderSession recorder;
        QVERIFY(startRecorder(recorder, 0, 0, output.path()));
        // The start-up check (its device listing) runs beside the shown window.
        QTRY_VERIFY_WITH_TIMEOUT(!listingSoundDevices(recorder.pid()), kWindowTimeout_ms);

        // The device goes away after the start-up check: ffmpeg cannot open it.
        QVERIFY(SoundServer::unloadSystemSoundSource());
        RecorderSession::key("F6");
        QVERIFY(recorder.selectArea(QRect(200, 200, 320, 240)));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isShown(Window::Bar), kWindowTimeout_ms);
        RecorderSession::key("F6");

        // ffmpeg's message, then the repair question; accepting both brings
        // the device back.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isShown(Window::Message), kWindowTimeout_ms);
        QVERIFY(recorder.isShown(Window::Main));
        QVERIFY(!recorder.isShown(Window::Bar));
        recorder.acceptMessage();
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isShown(Window::Message), kWindowTimeout_ms);
        recorder.acceptMessage();
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.isShown(Window::Message), kWindowTimeout_ms);
        QTRY_VERIFY_WITH_TIMEOUT(RecorderSession::run("pactl", {"list", "short", "sources"})
                                     .contains("virtual-audio-capturer"),
                                 kWindowTimeout_ms);
        QVERIFY(videos(output.path()).isEmpty());
    }

    void aWaylandSessionIsToldWhatGetsRecorded_data()
    {
        QTest::addColumn<QString>("sessionType");
        QTest::addColumn<QString>("waylandDisplay");
        QTest::addColumn<bool>("told");
        QTest::newRow("Wayland session") << "wayland"
                                         << "wayland-0" << true;
        QTest::newRow("Wayland, started without the session type")
            << QString() << "wayland-0" << true;
        QTest::newRow("X11 session") << "x11" << QString() << false;
    }

    void aWaylandSessionIsToldWhatGetsRecorded()
    {
        QFETCH(QString, sessionType);
        QFETCH(QString, waylandDisplay);
        QFETCH(bool, told);
        QTemporaryDir output;
        RecorderSession recorder;
        recorder.setEnvironment("XDG_SESSION_TYPE", sessionType);
        recorder.setEnvironment("WAYLAND_DISPLAY", waylandDisplay);
        // Told how its hotkeys work there at an earlier start (said once).
        RecorderSession::writeConfigValue("hotkey/desktop_shortcuts_offered", true);
        QVERIFY(startRecorder(recorder, 1, 0, output.path()));

        // Said before the desktop is frozen for the first recording, and
        // once only.
        RecorderSession::key("F6");
        if (told) {
            QTRY_VERIFY_WITH_TIMEOUT(recorder.isShown(Window::Message), kWindowTimeout_ms);
            QVERIFY(!recorder.isShown(Window::Overlay));
            recorder.acceptMessage();
        }
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isShown(Window::Overlay), kWindowTimeout_ms);
        QVERIFY(!recorder.isShown(Window::Message));
        RecorderSession::key("Escape");
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.isShown(Window::Overlay), kWindowTimeout_ms);
        RecorderSession::key("F6");
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isShown(Window::Overlay), kWindowTimeout_ms);
        QVERIFY(!recorder.isShown(Window::Message));
        RecorderSession::key("Escape");
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.isShown(Window::Overlay), kWindowTimeout_ms);
    }

    void watermarksWorkWhereverTheRecorderIsStarted_data()
    {
        QTest::addColumn<int>("markType");
        QTest::newRow("picture, water.png") << 1;
        QTest::newRow("text, font.otf") << 2;
    }

    void watermarksWorkWhereverTheRecorderIsStarted()
    {
        QFETCH(int, markType);
        QTemporaryDir output;
        QTemporaryDir elsewhere;
        RecorderSession recorder;
        // As from a terminal in another folder, or by an installer.
        recorder.setWorkingFolder(elsewhere.path());
        RecorderSession::writeConfig(1, 0, output.path());
        RecorderSession::writeConfigValue("mark/mark_type", markType);
        RecorderSession::writeConfigValue("mark/image_mark_path", "logo.png");
        RecorderSession::writeConfigValue("mark/text_mark", "Mirelcap 水印");
        QVERIFY(recorder.start());
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isShown(Window::Main), kWindowTimeout_ms);

        RecorderSession::key("F6");
        QVERIFY(recorder.selectArea(QRect(200, 200, 400, 300)));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isShown(Window::Bar), kWindowTimeout_ms);
        RecorderSession::key("F6");
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isCapturing() || recorder.isShown(Window::Message),
                                 kWindowTimeout_ms);
        // ffmpeg reads the picture and the font by name, in the recorder's folder.
        const qint64 ffmpeg = capturingFfmpegOf(recorder.pid());
        QVERIFY(ffmpeg != 0);
        const QFileInfo recorderFile(RecorderSession::underTest());
        QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/cwd").arg(ffmpeg)).canonicalFilePath(),
                 recorderFile.canonicalPath());
        // A recorder with an ffmpeg beside it runs that one, not the system's.
        const QFileInfo beside(recorderFile.canonicalPath() + QStringLiteral("/ffmpeg"));
        if (beside.exists())
            QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/exe").arg(ffmpeg)).canonicalFilePath(),
                     beside.canonicalFilePath());
        QTest::qWait(1500);
        RecorderSession::key("F7");
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isShown(Window::Notice), kWindowTimeout_ms);
        QVERIFY(!recorder.isShown(Window::Message));
        QCOMPARE(videos(output.path()).size(), 1);
    }

    void aChangedHotkeyReplacesTheOldOne()
    {
        QTemporaryDir output;
        RecorderSession recorder;
        QVERIFY(startRecorder(recorder, 1, 0, output.path()));
        const QRect main = recorder.find(Window::Main);

        // edit_start is the right part of the first hotkey box, in the first
        // row of the options; the output folder's edit is the row below. At
        // a hand's pace: the window manager gives the window the keyboard a
        // moment after the click, and the recorder takes the new key a
        // moment after it is typed.
        RecorderSession::click(main.topLeft() + QPoint(135, 130));
        QTest::qWait(500);
        RecorderSession::key("F9");
        QTest::qWait(500);
        RecorderSession::click(main.topLeft() + QPoint(150, 162));
        QTest::qWait(500);

        RecorderSession::key("F6");
        QTest::qWait(2000);
        QVERIFY(!recorder.isShown(Window::Overlay));
        RecorderSession::key("F9");
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isShown(Window::Overlay), kWindowTimeout_ms);
        RecorderSession::key("Escape");
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.isShown(Window::Overlay), kWindowTimeout_ms);
    }
};

MIRELCAP_TEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
