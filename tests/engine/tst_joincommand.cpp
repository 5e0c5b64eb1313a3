#include "engine/ffmpegprocess.h"
#include "engine/joincommand.h"
#include "mediaprobe.h"
#include "segmentfixture.h"
#include "support/testenvironment.h"

#include <QFile>
#include <QProcess>

namespace
{

// Limit for one join, in milliseconds.
constexpr int kSlow_ms = 60000;
// An arbitrary second on the clock runs stamp their first picture or sound with.
constexpr double kClock = 1797000000.0;

// Seconds at which the picture turns white, frames counted back to back.
QList<double> flashesIn(const QString &file)
{
    bool ok = false;
    // Scaling to a single grey pixel makes each frame one byte, so a byte's index is its frame
    // number and its value the brightness.
    const QByteArray frames =
        runFfmpeg({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file,
                   QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-vf"),
                   QStringLiteral("scale=1:1,format=gray"), QStringLiteral("-f"),
                   QStringLiteral("rawvideo"), QStringLiteral("-")},
                  &ok);
    // Only the change from dark to bright counts: the bytes 20, 200, 210, 20 give one flash, at
    // frame 1. A picture that is bright from frame 0 counts as a flash at 0.
    QList<double> at;
    for (int i = 0; i < frames.size(); ++i)
        if (uchar(frames.at(i)) > 128 && (i == 0 || uchar(frames.at(i - 1)) <= 128))
            at << i / kFrameRate;
    return at;
}

// Seconds at which a beep begins, samples counted back to back as players
// play them; *length_s gets the sound's whole length.
QList<double> beepsIn(const QString &file, double *length_s)
{
    const QByteArray pcm = playedSound(file);
    *length_s = double(pcm.size() / 2) / kSampleRate;
    return beepStarts(pcm);
}

} // namespace

// The join lines each segment's sound up with its own picture and makes it
// exactly as long, whatever the sound devices did: checked on the saved file
// by flashes and beeps recorded together, with samples played back to back.
class TestJoinCommand : public QObject
{
    Q_OBJECT

private slots:
    void soundStaysWithThePicture_data()
    {
        // A plan lists picture length, flash times, sound offsets from the first frame, and sound
        // lengths, in seconds. In the first row the sound starts at 0.8 and lasts 2.2, so it ends
        // with the picture at 3.0.
        QTest::addColumn<QList<SegmentPlan>>("plans");
        QTest::newRow("sound device slow to open")
            << QList<SegmentPlan>{{3.0, {1.5, 2.4}, {0.8}, {2.2}}};
        QTest::newRow("sound from before the first frame")
            << QList<SegmentPlan>{{3.0, {0.5, 2.0}, {-0.5}, {3.5}}};
        // The sound runs from -40 to 3.5: 40 s must go at the front and half a second at the end.
        QTest::newRow("sound started through a long pause before the picture")
            << QList<SegmentPlan>{{3.0, {0.5, 2.0}, {-40.0}, {43.5}}};
        // The sound ends at 0.1 + 2.0 = 2.1, which leaves 0.9 s of picture to be covered with
        // silence.
        QTest::newRow("sound ending before the picture")
            << QList<SegmentPlan>{{3.0, {0.6, 1.8}, {0.1}, {2.0}}};
        QList<SegmentPlan> paused;
        // Pictures grow from 1.5 to 2.0 s. The first source always ends with its picture; the
        // second runs from -0.3 to 1.8, so it outlasts the short segments and falls short of the
        // long ones.
        for (int i = 0; i < 6; ++i)
            paused << SegmentPlan{1.5 + 0.1 * i, {0.7}, {0.15, -0.3}, {1.5 - 0.15 + 0.1 * i, 2.1}};
        QTest::newRow("five pauses, both sources, offsets of their own") << paused;
        // The row above holds its own copy of the list, so these changes reach only the next row.
        // The flashes go too, because without sound no beep could match them.
        paused[2].soundOffsets_s.clear();
        paused[2].soundLengths_s.clear();
        paused[2].flashes_s.clear();
        QTest::newRow("a segment whose sound runs recorded nothing") << paused;
        QTest::newRow("sound asked for, no device ever delivered")
            << QList<SegmentPlan>{{2.0, {}, {}, {}}};
    }

    void soundStaysWithThePicture()
    {
        QFETCH(QList<SegmentPlan>, plans);
        QTemporaryDir folder;
        QStringList segments;
        QList<double> expected;
        // Where the current segment's picture begins in the joined file.
        double begin_s = 0;
        for (int i = 0; i < plans.size(); ++i) {
            const QString segment = folder.filePath(QStringLiteral("take@%1.mp4").arg(i));
            // The segments start 10 s apart on the clock although no picture lasts longer than 3
            // s, so the join has to close the gaps between them.
            QVERIFY(writeRecordedSegment(segment, plans.at(i), kClock + 10.0 * i));
            segments << segment;
            // In the row with five pauses, the fourth segment begins at 1.5 + 1.6 + 1.7 = 4.8 s,
            // so its flash at 0.7 is expected at 5.5 s.
            for (double flash : plans.at(i).flashes_s)
                expected << begin_s + flash;
            begin_s += plans.at(i).picture_s;
        }

        const JoinCommand join(segments);
        QCOMPARE(join.segments(), segments);
        const QString list = folder.filePath(QStringLiteral("list.txt"));
        QFile listFile(list);
        QVERIFY(listFile.open(QIODevice::WriteOnly));
        listFile.write(join.listText().toUtf8());
        // Closing writes out the buffered text; ffmpeg reads this file by its path.
        listFile.close();
        const QString saved = folder.filePath(QStringLiteral("saved.mp4"));
        const FFmpegCommand command = join.command(list, saved);
        QProcess ffmpeg;
        // Puts error output into the same channel, so that readAll() below can show the end of the
        // log on failure.
        ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
        ffmpeg.start(command.program, command.arguments);
        QVERIFY(ffmpeg.waitForFinished(kSlow_ms));
        QVERIFY2(ffmpeg.exitCode() == 0, ffmpeg.readAll().right(3000).constData());

        const MediaInfo info = probeMedia(saved);
        QVERIFY2(info.error.isEmpty(), qPrintable(info.error));
        // Ready to share: the index comes before the media.
        const QStringList boxes = topLevelBoxes(saved);
        QVERIFY2(boxes.indexOf(QStringLiteral("moov")) >= 0 &&
                     boxes.indexOf(QStringLiteral("moov")) < boxes.indexOf(QStringLiteral("mdat")),
                 qPrintable(boxes.join(QLatin1Char(','))));
        // Sane timestamps: the file is as long as its streams.
        QVERIFY2(qAbs(info.duration_s - info.videoSpan_s) < 0.05 &&
                     qAbs(info.soundSpan_s - info.videoSpan_s) < 0.05,
                 qPrintable(QStringLiteral("file %1 s, picture %2 s, sound %3 s")
                                .arg(info.duration_s)
                                .arg(info.videoSpan_s)
                                .arg(info.soundSpan_s)));
        double soundLength_s = 0;
        const QList<double> beeps = beepsIn(saved, &soundLength_s);
        const QList<double> flashes = flashesIn(saved);
        // The counts must agree before the loop below uses one index for all three lists; a
        // mismatch leaves the test here.
        QCOMPARE(flashes.size(), expected.size());
        // Every sample counted: the sound is exactly as long as the picture.
        QVERIFY2(qAbs(soundLength_s - begin_s) < 0.025,
                 qPrintable(
                     QStringLiteral("sound %1 s, pictures %2 s").arg(soundLength_s).arg(begin_s)));
        QCOMPARE(beeps.size(), flashes.size());
        // Flashes get 0.04 s against the plan, while each beep must lie within 0.01 s of the flash
        // actually found, so a shift common to both is judged more mildly than one between them.
        for (int i = 0; i < flashes.size(); ++i) {
            QVERIFY2(qAbs(flashes.at(i) - expected.at(i)) < 0.04,
                     qPrintable(QStringLiteral("flash %1 at %2 s, planned %3 s")
                                    .arg(i)
                                    .arg(flashes.at(i))
                                    .arg(expected.at(i))));
            QVERIFY2(qAbs(beeps.at(i) - flashes.at(i)) < 0.01,
                     qPrintable(QStringLiteral("beep %1 at %2 s, flash at %3 s")
                                    .arg(i)
                                    .arg(beeps.at(i))
                                    .arg(flashes.at(i))));
        }
    }

    void piecesWithoutAPictureAreLeftOut()
    {
        QTemporaryDir folder;
        const QString empty = folder.filePath(QStringLiteral("take@0.mp4"));
        QFile header(empty);
        QVERIFY(header.open(QIODevice::WriteOnly));
        header.write(QByteArray(1276, '\0')); // what a run stopped before its first frame leaves
        header.close();
        const QString good = folder.filePath(QStringLiteral("take@1.mp4"));
        // One second of picture with no flash and no sound: a picture alone is enough for a
        // segment to be kept.
        QVERIFY(writeRecordedSegment(good, {1.0, {}, {}, {}}, kClock));
        QCOMPARE(JoinCommand({empty, good}).segments(), QStringList{good});
        QVERIFY(JoinCommand({empty}).segments().isEmpty());
    }
};

MIRELCAP_TEST_MAIN(TestJoinCommand)
#include "tst_joincommand.moc"
