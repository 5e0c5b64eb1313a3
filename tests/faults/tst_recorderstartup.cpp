/*
 * Starts the built recorder on a prepared config.ini or on prepared segments and works it from
 * outside with keys, mouse and window lookups. One test records into a folder with a Chinese name
 * and checks that the video lands there. The other lays out two segments with sound and timing,
 * accepts the offer to save them, and checks the window positions, the saved video and what is
 * left beside the segments. Everything the recorder should find at start-up has to be in place
 * before start is called.
 */
#include "../engine/mediaprobe.h"
#include "e2e/recordersession.h"
#include "engine/segmentfolder.h"
#include "engine/segmenttiming.h"
#include "platform/soundserver.h"
#include "recordingbar.h"
#include "support/testenvironment.h"

#include <QGuiApplication>
#include <QScreen>

// The built recorder started on what users leave behind: a config.ini typed
// by hand, the segments of a recording cut short.
class TestRecorderStartup : public QObject
{
    Q_OBJECT

    using Window = RecorderSession::Window;
    // An upper limit for each wait; a condition that holds sooner ends it.
    static constexpr int kWindowTimeout_ms = 60000;

    // Bare names of the videos directly in the folder. Segments lie in a folder below it, so they
    // are not counted.
    static QStringList videos(const QString &folder)
    {
        return QDir(folder).entryList({QStringLiteral("*.mp4")}, QDir::Files);
    }

private slots:
    void initTestCase()
    {
        for (const char *tool : {"xdotool", "ffprobe", "pactl"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP("needs xdotool, ffprobe and pactl");
        }
        QVERIFY(SoundServer::loadSystemSoundSource(true));
    }

    void aChineseOutputFolderIsUsed_data()
    {
        // The two rows differ in who writes the file: the test puts down raw UTF-8 text, or
        // writeConfig does the writing. Both must lead to the same folder.
        QTest::addColumn<bool>("typedByHand");
        QTest::newRow("typed by hand in UTF-8") << true;
        QTest::newRow("written by the recorder") << false;
    }

    void aChineseOutputFolderIsUsed()
    {
        QFETCH(bool, typedByHand);
        QTemporaryDir work;
        const QString output = work.filePath(QStringLiteral("视频文件夹"));
        if (typedByHand)
            RecorderSession::writeConfigText("[start]\nfirst=false\n[video]\naudio_type=1\n"
                                             "video_format=0\noutput_path=" +
                                             output.toUtf8() + "\n[mark]\nmark_type=0\n");
        else
            RecorderSession::writeConfig(1, 0, output);
        RecorderSession recorder;
        QVERIFY(recorder.start());
        // Each key goes out only after the window it is meant for is shown, since one sent too
        // early would be lost.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isShown(Window::Main), kWindowTimeout_ms);
        RecorderSession::key(QStringLiteral("F6"));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isShown(Window::Overlay), kWindowTimeout_ms);
        const QRect area(200, 200, 320, 240);
        // QRect's bottomRight lies one pixel inside the edge: here (519, 439). Adding (1, 1) ends
        // the drag at (520, 440), which is the full 320 by 240 from (200, 200).
        RecorderSession::drag(area.topLeft(), area.bottomRight() + QPoint(1, 1));
        RecorderSession::click(area.center(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isShown(Window::Bar), kWindowTimeout_ms);
        // The same key as before: the first F6 brought up the overlay, and with the bar shown this
        // one starts the capture.
        RecorderSession::key(QStringLiteral("F6"));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isCapturing(), kWindowTimeout_ms);
        QTest::qWait(2000);
        RecorderSession::key(QStringLiteral("F7"));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isShown(Window::Notice), kWindowTimeout_ms);

        // Into that folder, and no other made beside it.
        QCOMPARE(QDir(work.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("视频文件夹")});
        QCOMPARE(videos(output).size(), 1);
        QCOMPARE(RecordingBar::decodeErrors(QDir(output).filePath(videos(output).first())),
                 QString());
    }

    void aRecoveredRecordingIsSavedCentredAndTidy()
    {
        QTemporaryDir output;
        const QString folder = SegmentFolder::path(output.path());
        QVERIFY(QDir().mkpath(folder));
        QStringList segments;
        for (int i = 0; i < 2; ++i) {
            const QString segment =
                folder + QStringLiteral("/Tavrix录屏 2026-01-02 03-04-0%1@%1.mp4").arg(i);
            QVERIFY(RecordingBar::writeSegment(segment, 2));
            // Its sound and timing, as a recording cut short leaves them.
            SegmentTiming timing;
            // Saved with the timing, this tells that a sound file belongs to the segment; the
            // ffmpeg call below makes that file.
            timing.withSound = true;
            QVERIFY(timing.save(segment));
            // The tone lasts 2 seconds, as long as the video written above, and the path decides
            // where the recorder looks for it.
            QCOMPARE(QProcess::execute(
                         QStringLiteral("ffmpeg"),
                         {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                          QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("sine=frequency=440:duration=2"), QStringLiteral("-c:a"),
                          QStringLiteral("pcm_s16le"),
                          SegmentTiming::soundPath(segment, SoundSource::Microphone)}),
                     0);
            segments << segment;
        }
        // Another program's window in the middle of the desktop: the window
        // manager places the recorder's new window beside it.
        QWidget other;
        // Half the size, (400, 300), is taken from the screen's centre to get the corner. On a
        // 1920 by 1080 screen at the origin the centre is (959, 539), so the window starts at
        // (559, 239).
        other.setGeometry(QRect(QPoint(0, 0), QSize(800, 600))
                              .translated(QGuiApplication::primaryScreen()->geometry().center() -
                                          QPoint(400, 300)));
        other.show();
        // It has to be on the screen before the recorder starts, or it could not influence where
        // the new window is placed.
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        RecorderSession::writeConfig(1, 0, output.path());
        RecorderSession recorder;
        QVERIFY(recorder.start());
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isShown(Window::Message), kWindowTimeout_ms);
        recorder.acceptMessage();
        QTRY_VERIFY_WITH_TIMEOUT(recorder.isShown(Window::Main) && recorder.isShown(Window::Notice),
                                 kWindowTimeout_ms);

        // Worked out from the size the window really has, not from a fixed one.
        const QPoint centred = RecorderSession::centredOnScreen(recorder.find(Window::Main).size());
        // Waited for, because the window may be moved to the centre only after it has appeared.
        QTRY_COMPARE_WITH_TIMEOUT(recorder.find(Window::Main).topLeft(), centred,
                                  kWindowTimeout_ms);
        // bottomLeft is the last pixel row of the main window, so an offset of 4 leaves three free
        // rows between the two: a bottom row of 299 puts the notice at 303.
        QCOMPARE(recorder.find(Window::Notice).topLeft(),
                 recorder.find(Window::Main).bottomLeft() + QPoint(0, 4));

        QCOMPARE(videos(output.path()).size(), 1);
        const MediaInfo saved = probeMedia(output.filePath(videos(output.path()).first()));
        QVERIFY2(saved.error.isEmpty(), qPrintable(saved.error));
        // Two sound files went in, one for each segment, and must come out as a single track.
        QCOMPARE(saved.count(QStringLiteral("audio")), 1);
        // The segments stay as they were; what was beside them went into the file.
        for (const QString &segment : segments) {
            // Saving uses up the sound and timing files but must leave the video segments in
            // place.
            QVERIFY(QFileInfo::exists(segment));
            QCOMPARE(SegmentTiming::companions(segment), QStringList());
        }
    }
};

MIRELCAP_TEST_MAIN(TestRecorderStartup)
#include "tst_recorderstartup.moc"
