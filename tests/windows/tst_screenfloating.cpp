/*
 * Drives the floating recording bar through its slots and signals and checks what it shows, what
 * it saves and how it fails. A test usually gets a bar from newBar, brings it to the recording
 * state with begin, and pauses or stops it; the segment paths then arrive with sig_recordDone, and
 * save joins them so the result can be probed. The temporary output folder, the loaded system
 * sound source and the current watermark are shared between tests, so a test that changes one of
 * them has to put it back or rely on init. Helpers that use QVERIFY or QCOMPARE leave only
 * themselves on failure, which is why callers ask QTest::currentTestFailed() before going on.
 */
#include "../engine/mediaprobe.h"
#include "engine/capturecommand.h"
#include "engine/ffmpegprocess.h"
#include "engine/joincommand.h"
#include "engine/qvideoconfig.h"
#include "engine/recordingoptions.h"
#include "engine/segmenttiming.h"
#include "platform/soundserver.h"
#include "support/testenvironment.h"
#include "windows/dlgconcat.h"
#include "windows/screenfloating.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <memory>

namespace
{

// How long recordOne lets a recording run once begin has returned. The measured time is somewhat
// longer, because begin starts its timer earlier, as soon as the recording state is reached.
constexpr int kRecord_ms = 3000;
constexpr int kSlow_ms = 60000; // generous: the machine may be busy

// Widgets are looked up by object name, so renaming one in the bar breaks these tests at run time,
// not when compiling.
QPushButton *button(const ScreenFloating &bar, const char *name)
{
    return bar.findChild<QPushButton *>(QLatin1String(name));
}

QString label(const ScreenFloating &bar)
{
    return bar.findChild<QLabel *>(QStringLiteral("text_time"))->text();
}

// The same label also carries status words such as "暂停中", so a reader has to know it holds a clock
// before turning it into seconds.
bool showsTime(const ScreenFloating &bar)
{
    static const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
    return time.match(label(bar)).hasMatch();
}

// Turns "01:02:05" into 3600 + 2 * 60 + 5 = 3725. Missing or non-numeric parts count as 0, so a
// status word gives 0 and is not told apart from "00:00:00"; pair it with showsTime where that
// matters.
int seconds(const QString &time)
{
    const QStringList parts = time.split(QLatin1Char(':'));
    return parts.value(0).toInt() * 3600 + parts.value(1).toInt() * 60 + parts.value(2).toInt();
}

// Pixels that differ clearly between two grey frames inside a box.
int changedPixels(const QByteArray &a, const QByteArray &b, int width, const QRect &box)
{
    // Both frames must hold one byte per pixel, row after row, for the whole box. QRect's bottom()
    // and right() are inclusive, hence <=: a box of height 180 from 0 covers rows 0 to 179. The
    // uchar cast keeps bright pixels from turning negative where char is signed, and the threshold
    // of 40 out of 255 ignores small differences left by lossy encoding.
    int changed = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            changed += qAbs(int(uchar(a.at(y * width + x))) - int(uchar(b.at(y * width + x)))) > 40;
    return changed;
}

} // namespace

// The recording bar on the real X server, sound server and ffmpeg: every
// recording is checked with ffprobe.
class TestScreenFloating : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests and removed with the test object, so files of earlier recordings are
    // still there when a later test looks into the folder.
    QTemporaryDir output;
    // Read by newBar at the moment a bar is made. A test that wants a mark must set it before that
    // call.
    QWaterMark mark{false};

    std::unique_ptr<ScreenFloating> newBar(int audioType, int format, const QRect &region,
                                           int quality = 0, const QString &outputPath = QString())
    {
        // The integers are the stored option values: sound 0 is system, 1 microphone, 2 both and 7
        // none; format 0 is MP4 and 1 is FLV. An empty outputPath selects the shared temporary
        // folder. The caller owns the bar.
        auto bar = std::make_unique<ScreenFloating>();
        bar->placeBelow(region);
        RecordingOptions options;
        options.region = region;
        options.format = OutputFormat::stored(format);
        options.sound = SoundChoice(audioType);
        options.quality = Quality(quality);
        options.outputFolder = outputPath.isEmpty() ? output.path() : outputPath;
        options.watermark = mark;
        bar->setOptions(options);
        return bar;
    }

    // Starts (or continues) through the bar's slot, as the hotkeys do, and
    // waits for the first frame and the bar showing it.
    void begin(ScreenFloating &bar, bool continuing, QElapsedTimer *recording,
               int *firstReport_s = nullptr)
    {
        // The spies are created before the click so that a signal emitted inside the slot is
        // counted too. An error also ends the wait below, so a failed start is reported with its
        // text at once and not after the full 60 seconds.
        QSignalSpy started(&bar, &ScreenFloating::sig_recordStart);
        QSignalSpy errors(&bar, &ScreenFloating::sig_recordError);
        if (continuing)
            bar.on_btn_continue_clicked();
        else
            bar.on_btn_start_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(
            bar.recording().state() == Recording::State::Recording || !errors.isEmpty(), kSlow_ms);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).value(0).toString()));
        // Restarts the caller's timer on each call, so after a continue it measures the current
        // segment only.
        recording->start();
        QCOMPARE(started.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(bar.shown(), ScreenFloating::Shown::Recording, kSlow_ms);
        // The bar shows the recording's changes as they arrive (queued).
        QTRY_VERIFY_WITH_TIMEOUT(button(bar, "btn_stop")->isEnabled(), kSlow_ms);
        QVERIFY(button(bar, "btn_pause")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(showsTime(bar), kSlow_ms);
        // Taken from the label as soon as it shows a clock. This is time that may have been
        // recorded before the timer started, and recordsTheChosenSound widens its upper limit by
        // it.
        if (firstReport_s)
            *firstReport_s = seconds(label(bar));
    }

    void pause(ScreenFloating &bar)
    {
        // Returns only when the bar shows the pause. The continue button must then have taken the
        // place of the pause button, since callers go on to continue or stop from here.
        bar.on_btn_pause_clicked();
        QTRY_COMPARE_WITH_TIMEOUT(bar.shown(), ScreenFloating::Shown::Paused, kSlow_ms);
        QCOMPARE(label(bar), QStringLiteral("暂停中"));
        QVERIFY(button(bar, "btn_continue")->isVisible());
        QVERIFY(!button(bar, "btn_pause")->isVisible());
    }

    // Saves the segments as the main window does; the saved file's path.
    QString save(const QStringList &segments)
    {
        QString name = QFileInfo(segments.first()).fileName();
        name.remove(name.lastIndexOf(QLatin1Char('@')), 2);
        const QString target = output.path() + QLatin1Char('/') + name;
        QVideoConfig config;
        config.setOutputPath(output.path());
        DlgConcat join(&config, target, segments);
        // With the dialog as context object, the pending call is dropped when join is destroyed,
        // so a dialog that ends in time leaves nothing behind.
        QTimer::singleShot(kSlow_ms, &join, &QDialog::reject); // never hang the suite
        join.exec();
        if (!join.errorText().isEmpty())
            QTest::qFail(qPrintable(join.errorText()), __FILE__, __LINE__);
        return target;
    }

    // A whole one-segment recording: the file, the time recorded after
    // ffmpeg's first report, and the time that report showed.
    struct Take {
        QString file;
        double recorded_s = 0;
        int firstReport_s = 0;
    };

    // On failure the returned Take has an empty file and the test is already marked as failed, so
    // callers must check currentTestFailed() before they use it.
    Take recordOne(ScreenFloating &bar)
    {
        Take take;
        QSignalSpy done(&bar, &ScreenFloating::sig_recordDone);
        QElapsedTimer recording;
        begin(bar, false, &recording, &take.firstReport_s);
        if (QTest::currentTestFailed())
            return take;
        QTest::qWait(kRecord_ms);
        // Read before the stop click, so the time the recording takes to close does not count as
        // recorded.
        take.recorded_s = recording.elapsed() / 1000.0;
        bar.on_btn_stop_clicked();
        if (!QTest::qWaitFor([&done] { return !done.isEmpty(); }, kSlow_ms)) {
            QTest::qFail("the recording did not end", __FILE__, __LINE__);
            return take;
        }
        const QStringList segments = done.first().first().toStringList();
        // Without a pause there must be exactly one segment. Otherwise the paths received become
        // the failure message and file stays empty.
        if (segments.size() != 1)
            QTest::qFail(qPrintable(segments.join(QLatin1Char(','))), __FILE__, __LINE__);
        else
            take.file = segments.first();
        return take;
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class. It also guarantees that PULSE_SERVER has a
        // value, which fixedFailureTexts later saves and puts back.
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("needs the test sound server");
        QVERIFY(output.isValid());
        // ffmpeg reads "water.png" and "font.otf" in the program's folder,
        // however the test was started.
        QVERIFY(QDir::setCurrent(QDir::tempPath()));
        QVERIFY(QFile::exists(QCoreApplication::applicationDirPath() + "/water.png"));
        QVERIFY(SoundServer::loadSystemSoundSource(true));
    }

    void cleanupTestCase() { SoundServer::unloadSystemSoundSource(); }

    // Runs before each test function and each data row, so a mark left by the watermark test does
    // not reach the next recording.
    void init() { mark = QWaterMark(false); }

    void recordsTheChosenSound_data()
    {
        QTest::addColumn<int>("audioType");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("quality");
        QTest::newRow("system sound, mp4") << 0 << 0 << 1;
        QTest::newRow("system sound, flv") << 0 << 1 << 0;
        QTest::newRow("microphone, mp4") << 1 << 0 << 0;
        QTest::newRow("microphone, flv") << 1 << 1 << 2;
        QTest::newRow("both, mp4") << 2 << 0 << 0;
        QTest::newRow("both, flv") << 2 << 1 << 0;
        QTest::newRow("no sound, mp4") << 7 << 0 << 0;
    }

    void recordsTheChosenSound()
    {
        QFETCH(int, audioType);
        QFETCH(int, format);
        QFETCH(int, quality);
        // The region has an odd origin and an odd size on purpose: 321 x 241 must come out as 320
        // x 240, as checked below, because H.264 with the usual halved colour planes needs even
        // sides.
        auto bar = newBar(audioType, format, QRect(101, 99, 321, 241), quality);
        QCOMPARE(bar->shown(), ScreenFloating::Shown::Idle);
        QVERIFY(button(*bar, "btn_start")->isVisible());
        QVERIFY(!button(*bar, "btn_stop")->isVisible());
        const Take take = recordOne(*bar);
        if (QTest::currentTestFailed())
            return;
        const QString &file = take.file;
        const double recorded_s = take.recorded_s;
        const int firstReport_s = take.firstReport_s;

        const QString extension = format == 1 ? QStringLiteral("flv") : QStringLiteral("mp4");
        // The folder path is escaped because it may contain characters that mean something in a
        // pattern. Both arguments go into one arg call, so a "%2" inside the path would not be
        // replaced by the extension. The index after '@' must be 0 for a first segment.
        QVERIFY2(QRegularExpression(QStringLiteral("^%1/TVX_TEMP/Tavrix录屏 \\d{4}-\\d\\d-\\d\\d "
                                                   "\\d\\d-\\d\\d-\\d\\d@0\\.%2$")
                                        .arg(QRegularExpression::escape(output.path()), extension))
                     .match(file)
                     .hasMatch(),
                 qPrintable(file));
        // The segment holds the picture; the saved file the sound beside it.
        const MediaInfo info = probeMedia(save({file}));
        QVERIFY2(info.error.isEmpty(), qPrintable(info.error));
        QCOMPARE(info.count(QStringLiteral("video")), 1);
        QCOMPARE(info.first(QStringLiteral("video")).codec, QStringLiteral("h264"));
        QCOMPARE(info.first(QStringLiteral("video")).width, 320);
        QCOMPARE(info.first(QStringLiteral("video")).height, 240);
        // Mirrors the stored values: 0 to 2 record some sound, while 7 must give a file with no
        // audio stream at all, not a silent one.
        const bool sound = audioType >= 0 && audioType <= 2;
        QCOMPARE(info.count(QStringLiteral("audio")), sound ? 1 : 0);
        if (sound)
            QCOMPARE(info.first(QStringLiteral("audio")).codec, QStringLiteral("aac"));
        // The first report comes when ffmpeg has already recorded for a
        // while: its whole seconds count as recorded, its fraction is unknown.
        const double lower_s = recorded_s - 0.5, upper_s = recorded_s + firstReport_s + 1.5;
        QVERIFY2(
            info.videoSpan_s >= lower_s && info.videoSpan_s <= upper_s,
            qPrintable(QStringLiteral("picture %1 s, recorded %2 s after a first report at %3 s")
                           .arg(info.videoSpan_s)
                           .arg(recorded_s)
                           .arg(firstReport_s)));
        // The sound lasts as long as the picture: to the sample in MP4; FLV
        // keeps whole milliseconds and no encoder delay, so reads coarser.
        if (sound)
            QVERIFY2(qAbs(info.soundSpan_s - info.videoSpan_s) <= (format == 1 ? 0.2 : 0.05),
                     qPrintable(QStringLiteral("sound %1 s, picture %2 s")
                                    .arg(info.soundSpan_s)
                                    .arg(info.videoSpan_s)));
    }

    void pausedTwiceJoinsIntoOneFile()
    {
        auto bar = newBar(2, 0, QRect(0, 0, 320, 240));
        QSignalSpy done(bar.get(), &ScreenFloating::sig_recordDone);
        QElapsedTimer recording;
        begin(*bar, false, &recording);
        // A second start while recording does nothing.
        bar->on_btn_start_clicked();
        QTest::qWait(2000);
        pause(*bar);
        // Each round continues the paused recording, and only the first pauses again, so the stop
        // below arrives while the third segment is running. The clock must reach at least 2 s in
        // round 0 and 4 s in round 1, since each earlier segment ran for about 2 s; a clock
        // restarting from zero would at first show less. The loop also ends once a helper has
        // failed.
        for (int round = 0; round < 2 && !QTest::currentTestFailed(); ++round) {
            QTest::qWait(1000);
            begin(*bar, true, &recording);
            // The clock goes on from the paused segments.
            QTRY_VERIFY_WITH_TIMEOUT(showsTime(*bar) && seconds(label(*bar)) >= 2 + round * 2,
                                     kSlow_ms);
            QTest::qWait(2000);
            if (round == 0)
                pause(*bar);
        }
        if (QTest::currentTestFailed())
            return;
        bar->on_btn_stop_clicked();
        // The closing word is checked before the wait for sig_recordDone, since it is what the bar
        // shows in between.
        QTRY_COMPARE(label(*bar), QStringLiteral("关闭中"));
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, kSlow_ms);
        const QStringList segments = done.first().first().toStringList();
        QCOMPARE(segments.size(), 3);
        QStringList stamps;
        double total_s = 0;
        for (int i = 0; i < segments.size(); ++i) {
            QVERIFY2(segments.at(i).endsWith(QStringLiteral("@%1.mp4").arg(i)),
                     qPrintable(segments.at(i)));
            // Takes the part before '@', which holds the date and time. Its fields have fixed
            // width and run from year to second, so comparing the strings below compares the
            // times. The strict order also requires each segment to have its own start second.
            stamps << QFileInfo(segments.at(i)).fileName().section(QLatin1Char('@'), 0, 0);
            const MediaInfo info = probeMedia(segments.at(i));
            QVERIFY2(info.error.isEmpty(), qPrintable(info.error));
            total_s += info.duration_s;
        }
        QVERIFY2(stamps.at(0) < stamps.at(1) && stamps.at(1) < stamps.at(2),
                 qPrintable(stamps.join(QLatin1Char(','))));
        // A continued segment has its sound from its first frame: its sound
        // runs were started in the pause, not with the picture.
        for (int i = 1; i < segments.size(); ++i) {
            // A negative offset means that the sound began before the first frame. The loop starts
            // at 1 because only continued segments have a pause in which to start their sound
            // early.
            const SegmentTiming timing = SegmentTiming::load(segments.at(i));
            for (SoundSource source : {SoundSource::System, SoundSource::Microphone})
                QVERIFY2(timing.soundOffset(source) < 0,
                         qPrintable(QStringLiteral("segment %1: sound %2 s after its first frame")
                                        .arg(i)
                                        .arg(timing.soundOffset(source))));
        }
        // Both sources through two pauses were encoded while recording:
        // saving copies that sound.
        QVERIFY(!JoinCommand(segments).soundTrack().isEmpty());

        const QString target = save(segments);
        // The encoded sound track must be gone once the file is saved, so the soundTrack() check
        // has to come before save. The segments themselves must survive, as the end of the test
        // confirms.
        QVERIFY(!QFile::exists(SegmentTiming::trackPath(segments.first())));
        const MediaInfo joined = probeMedia(target);
        QVERIFY2(joined.error.isEmpty(), qPrintable(joined.error));
        QCOMPARE(joined.count(QStringLiteral("video")), 1);
        QCOMPARE(joined.count(QStringLiteral("audio")), 1);
        // The pauses lasted about a second each. The joined length must match the sum of the
        // segments within 0.5 s, so a pause that got into the file would be noticed.
        QVERIFY2(
            qAbs(joined.duration_s - total_s) <= 0.5,
            qPrintable(
                QStringLiteral("joined %1 s, segments %2 s").arg(joined.duration_s).arg(total_s)));
        const QString folder = QFileInfo(segments.first()).path();
        QVERIFY(QFile::exists(folder +
                              QStringLiteral("/_Tavrix录屏临时文件夹，录制完成后可以删除.txt")));
        QVERIFY(!QFile::exists(segments.first() + QStringLiteral(".txt")));
        for (const QString &segment : segments)
            QVERIFY(QFile::exists(segment));
    }

    void stopWhilePausedStartsNothing()
    {
        auto bar = newBar(1, 0, QRect(0, 0, 200, 100));
        QSignalSpy done(bar.get(), &ScreenFloating::sig_recordDone);
        QElapsedTimer recording;
        begin(*bar, false, &recording);
        pause(*bar);
        if (QTest::currentTestFailed())
            return;
        // Created after the pause, so it counts only segments started from here on; the first one
        // is already past. It must still be empty after the stop.
        QSignalSpy started(&bar->recording(), &Recording::segmentStarted);
        bar->on_btn_stop_clicked();
        // At most the paused segment's sound runs are still taking their last block.
        QVERIFY(bar->recording().state() == Recording::State::Stopping ||
                bar->recording().state() == Recording::State::Finished);
        QTRY_COMPARE(done.size(), 1);
        QCOMPARE(bar->recording().state(), Recording::State::Finished);
        QVERIFY(started.isEmpty());
        const QStringList segments = done.first().first().toStringList();
        QCOMPARE(segments.size(), 1);
        // The sound runs started for a next segment are gone with their
        // files: no sound or timing file is left without its picture.
        const QDir folder(QFileInfo(segments.first()).path());
        for (const QString &file :
             folder.entryList({QStringLiteral("*.mka"), QStringLiteral("*.sync")}, QDir::Files))
            QVERIFY2(folder.exists(file.left(file.indexOf(QStringLiteral(".mp4")) + 4)),
                     qPrintable(file));
    }

    void watermarksAreDrawnInTheirCorner_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("chosen");   // quadrant of the mark
        QTest::addColumn<QRect>("opposite"); // quadrant that must stay untouched
        // The four quadrants of the 640 x 360 area recorded below; both sizes must change
        // together.
        const QRect topLeft(0, 0, 320, 180), topRight(320, 0, 320, 180);
        const QRect bottomLeft(0, 180, 320, 180), bottomRight(320, 180, 320, 180);
        // The text mixes characters with a special meaning in ffmpeg filter arguments (quote,
        // colon, percent, backslash) with Chinese. The test sees only that pixels changed in the
        // right quadrant, not that the text reads correctly.
        QTest::newRow("text, top right")
            << 2 << 0 << QStringLiteral("it's 10:30 100% \\ \"q\" 水印") << topRight << bottomLeft;
        QTest::newRow("picture, bottom left") << 1 << 3 << QString() << bottomLeft << topRight;
        QTest::newRow("picture, bottom right") << 1 << 2 << QString() << bottomRight << topLeft;
    }

    void watermarksAreDrawnInTheirCorner()
    {
        QFETCH(int, type);
        QFETCH(int, position);
        QFETCH(QString, text);
        QFETCH(QRect, chosen);
        QFETCH(QRect, opposite);
        // A flat grey backdrop under the recorded area, above anything else.
        const QRect area(40, 40, 640, 360);
        // Bypassing the window manager keeps the backdrop exactly at the given place, without a
        // frame, so the recorded area shows flat grey.
        QWidget backdrop(nullptr, Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint |
                                      Qt::WindowStaysOnTopHint);
        backdrop.setStyleSheet(QStringLiteral("background: rgb(128,128,128);"));
        backdrop.setGeometry(area);
        backdrop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&backdrop));

        // Index 0 is a recording without a mark, index 1 one with it. All else is kept equal, so
        // what differs between the frames can be put down to the mark.
        QByteArray frames[2];
        for (int marked = 0; marked < 2; ++marked) {
            mark = QWaterMark(false);
            if (marked) {
                mark.setMarkType(MarkKind(type));
                mark.setTextMark(text);
                // The position is set for both text and picture; type decides which of the two
                // marks is drawn.
                mark.setTextMarkPos(position);
                mark.setImageMarkPos(position);
                mark.setTextMarkColor(1);
            }
            auto bar = newBar(7, 0, area);
            const QString file = recordOne(*bar).file;
            if (QTest::currentTestFailed())
                return;
            frames[marked] = greyFrame(file, 1.0, area.width(), area.height());
            // An empty frame must stop the test here, because changedPixels indexes the bytes
            // without checking their number.
            QVERIFY2(!frames[marked].isEmpty(), qPrintable(file));
        }
        const int inChosen = changedPixels(frames[0], frames[1], area.width(), chosen);
        const int inOpposite = changedPixels(frames[0], frames[1], area.width(), opposite);
        // A quadrant has 320 * 180 = 57600 pixels. More than 200 changed ones count as a drawn
        // mark, while fewer than 20 are put down to encoding noise; the gap keeps the two results
        // apart.
        QVERIFY2(inChosen > 200, qPrintable(QString::number(inChosen)));
        QVERIFY2(inOpposite < 20, qPrintable(QString::number(inOpposite)));
    }

    void missingSystemDeviceIsNamed()
    {
        QVERIFY(SoundServer::unloadSystemSoundSource());
        auto bar = newBar(0, 0, QRect(0, 0, 200, 100));
        QSignalSpy errors(bar.get(), &ScreenFloating::sig_recordError);
        QSignalSpy done(bar.get(), &ScreenFloating::sig_recordDone);
        bar->on_btn_start_clicked();
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, kSlow_ms);
        // Loaded again before the checks on the failure, because a failing check returns at once
        // and later tests need the device.
        QVERIFY(SoundServer::loadSystemSoundSource(false));
        QCOMPARE(bar->failure(), Recording::Failure::SystemSoundMissing);
        const QString text = errors.first().first().toString();
        QVERIFY2(text.contains(QStringLiteral("virtual-audio-capturer")), qPrintable(text));
        // The next two checks keep ffmpeg's start-up banner out of the message: it should name the
        // missing device without the version and library lines.
        QVERIFY2(!text.contains(QStringLiteral("libpostproc")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("ffmpeg version")), qPrintable(text));
        QTRY_COMPARE(bar->shown(), ScreenFloating::Shown::Busy);
        QVERIFY(done.isEmpty());
    }

    void unknownMicrophoneFailsAtOnce()
    {
        CaptureCommand command;
        command.sound = SoundChoice(1);
        command.micName = QStringLiteral("no-such-microphone");
        FFmpegProcess run;
        QSignalSpy finished(&run, &FFmpegProcess::sig_finished);
        // Zero from start means only that the process got going. The unknown name shows up
        // afterwards, when the process ends by itself and its transcript names the microphone.
        QCOMPARE(run.start(command.soundCommand(SoundSource::Microphone,
                                                output.filePath(QStringLiteral("mic.mka")))),
                 0);
        QVERIFY(finished.wait(kSlow_ms));
        QVERIFY2(run.transcript().contains(QStringLiteral("no-such-microphone")),
                 qPrintable(run.transcript()));
    }

    void outputFolderThatIsAFileIsNamedBeforeFfmpegStarts()
    {
        // An ordinary file used as the output folder: no directory can be created beneath it,
        // whatever the user's rights, so the failure does not depend on permissions.
        QFile blocker(output.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        auto bar = newBar(1, 0, QRect(0, 0, 200, 100), 0, blocker.fileName());
        QSignalSpy errors(bar.get(), &ScreenFloating::sig_recordError);
        bar->on_btn_start_clicked();
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, kSlow_ms);
        const QString text = errors.first().first().toString();
        QCOMPARE(text,
                 QStringLiteral("无法写入视频文件夹，请选择其他文件夹：\n") + blocker.fileName());
        QVERIFY(!QFile::exists(blocker.fileName() + QStringLiteral("/TVX_TEMP")));
    }

    void fixedFailureTexts_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("afterPause");
        QTest::addColumn<QString>("message");
        const QString noDevices = QStringLiteral("获取本地音频设备失败!");
        // The first two rows break the environment before the bar is made and so share the message
        // about listing devices. The last breaks PATH only after a pause, when the listing is
        // done, and so reaches the message about starting the recorder.
        QTest::newRow("no sound server")
            << QByteArray("PULSE_SERVER") << QByteArray("unix:/nonexistent/native") << false
            << noDevices +
                   QStringLiteral(
                       "\n没有声音服务应答（PulseAudio 或 PipeWire 未运行），无法录制声音。");
        QTest::newRow("no ffmpeg at the start: the listing fails first")
            << QByteArray("PATH") << QByteArray("/nonexistent") << false << noDevices;
        QTest::newRow("no ffmpeg on continue") << QByteArray("PATH") << QByteArray("/nonexistent")
                                               << true << QStringLiteral("启动录像程序失败!");
    }

    void fixedFailureTexts()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, value);
        QFETCH(bool, afterPause);
        QFETCH(QString, message);
        // The bar lists the sound devices when it opens.
        const QByteArray saved = qgetenv(variable.constData());
        if (!afterPause)
            qputenv(variable.constData(), value);
        auto bar = newBar(1, 0, QRect(0, 0, 200, 100));
        QSignalSpy errors(bar.get(), &ScreenFloating::sig_recordError);
        if (afterPause) {
            QElapsedTimer recording;
            begin(*bar, false, &recording);
            pause(*bar);
            if (QTest::currentTestFailed())
                return;
            // Set only after begin and pause have succeeded. The early return above therefore
            // leaves the environment untouched.
            qputenv(variable.constData(), value);
        }
        if (afterPause)
            bar->on_btn_continue_clicked();
        else
            bar->on_btn_start_clicked();
        // Put back straight after the click and before the first check that could return, so that
        // a failure here does not leave later tests without PATH or the sound server.
        qputenv(variable.constData(), saved);
        QTRY_COMPARE(errors.size(), 1);
        QCOMPARE(errors.first().first().toString(), message);
        QTRY_COMPARE(bar->shown(), ScreenFloating::Shown::Busy);
    }

    void closeButtonAsksToClose()
    {
        auto bar = newBar(0, 0, QRect(0, 0, 200, 100));
        QSignalSpy closed(bar.get(), &ScreenFloating::sig_screenClose);
        QTest::mouseClick(button(*bar, "btn_close"), Qt::LeftButton);
        QCOMPARE(closed.size(), 1);
    }

    void placedBelowTheArea_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("position");
        // The bar is 216 x 48. Centred under this area, its left edge is 100 + 400 / 2 - 216 / 2 =
        // 192 and its top is 100 + 300 = 400.
        QTest::newRow("centred below") << QRect(100, 100, 400, 300) << QPoint(192, 400);
        QTest::newRow("kept off the left edge") << QRect(0, 0, 100, 100) << QPoint(0, 100);
        // Centring would give 1860 - 108 = 1752, but the last position that fits is 1920 - 216 =
        // 1704. The expected values in this table assume a screen of 1920 x 1080.
        QTest::newRow("kept off the right edge") << QRect(1800, 0, 120, 100) << QPoint(1704, 100);
        // The area ends at the bottom of the screen, so the bar moves up over it to 1080 - 48 =
        // 1032. The whole-screen row ends up in the same place.
        QTest::newRow("kept above the bottom") << QRect(0, 900, 1920, 180) << QPoint(852, 1032);
        QTest::newRow("whole screen") << QRect(0, 0, 1920, 1080) << QPoint(852, 1032);
    }

    void placedBelowTheArea()
    {
        QFETCH(QRect, area);
        QFETCH(QPoint, position);
        ScreenFloating bar;
        // The positions in the table are worked out from this size, so it is checked first;
        // changing the size means recalculating them.
        QCOMPARE(bar.size(), QSize(216, 48));
        bar.placeBelow(area);
        QCOMPARE(bar.pos(), position);
    }

    void draggedByTheMouse()
    {
        ScreenFloating bar;
        bar.move(300, 300);
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        const QPoint grip(5, 5);
        // The press must come first: it fixes the grip point (5, 5) inside the bar. The events are
        // built by hand so that the global position is exact and the real pointer does not matter.
        QMouseEvent press(QEvent::MouseButtonPress, grip, bar.mapToGlobal(grip), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&bar, &press);
        QMouseEvent move(QEvent::MouseMove, grip, QPoint(705, 605), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&bar, &move);
        // The bar follows the pointer less the grip: (705 - 5, 605 - 5) = (700, 600).
        QCOMPARE(bar.pos(), QPoint(700, 600));
        QMouseEvent release(QEvent::MouseButtonRelease, grip, QPoint(705, 605), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&bar, &release);
        // A move with no button held after the release must leave the bar where it is, so the drag
        // has to end with the release.
        QMouseEvent after(QEvent::MouseMove, grip, QPoint(905, 905), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&bar, &after);
        QCOMPARE(bar.pos(), QPoint(700, 600));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included after it
// for its slots and signals to link.
MIRELCAP_TEST_MAIN(TestScreenFloating)
#include "tst_screenfloating.moc"
