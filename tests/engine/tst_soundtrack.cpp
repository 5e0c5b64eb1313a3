/*
 * Checks that a recording saved with the sound track encoded during capture sounds like the plain
 * join of its segments, and that such a track is used just where its plan fits. The first test
 * writes segments with known beeps, joins them for a reference, replays their sound through
 * SoundTrack over pipes, joins again and compares the two. The other two put a track and a plan
 * beside segments by hand, then ask JoinCommand what it takes or let RecordingSaver finish the
 * recording. The link between all of them is on disk: JoinCommand finds the track and its plan by
 * the first segment's path, so what lies there when it is constructed decides the result.
 */
#include "engine/capturecommand.h"
#include "engine/ffmpegprocess.h"
#include "engine/joincommand.h"
#include "engine/recordingsaver.h"
#include "engine/segmentfolder.h"
#include "engine/segmenttiming.h"
#include "engine/soundtrack.h"
#include "mediaprobe.h"
#include "segmentfixture.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>

#include <fcntl.h>
#include <unistd.h>

namespace
{

constexpr int kSlow_ms = 60000;
// Wall-clock seconds for the first segment. The later ones start 10 s apart, more than the longest
// segment here (3 s), so their pictures do not overlap in time.
constexpr double kClock = 1797000000.0;

// What a sound run hands the track beside its file: the file's samples lined
// up by their timestamps, over a pipe, by a real ffmpeg run.
std::unique_ptr<FFmpegProcess> playRun(SoundTrack &track, SoundPlan::Id id, const QString &segment,
                                       SoundSource source)
{
    // ends[0] is read by the track, ends[1] is written by ffmpeg. Close-on-exec keeps both out of
    // other child processes, and passDescriptor() names the one end this run is to have. A stray
    // copy of the write end in another process would keep the reader from seeing the end of the
    // sound.
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return nullptr;
    auto run = std::make_unique<FFmpegProcess>();
    run->passDescriptor(ends[1], CaptureCommand::kSoundOutputFd);
    const int code = run->start(FFmpegCommand::ffmpeg(
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
         SegmentTiming::soundPath(segment, source), QStringLiteral("-af"),
         CaptureCommand::lineUpFilter(kSampleRate), QStringLiteral("-ac"), QStringLiteral("2"),
         QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), QStringLiteral("-f"),
         QStringLiteral("s16le"), QStringLiteral("pipe:%1").arg(CaptureCommand::kSoundOutputFd)}));
    ::close(ends[1]);
    // The write end is closed here before the result is looked at: the child has its own by now,
    // and while this process held one the pipe would not end when ffmpeg does. On failure the read
    // end has no taker yet, so it is closed too.
    if (code != FFmpegProcess::Success) {
        ::close(ends[0]);
        return nullptr;
    }
    // From here on the read end is left to the track and is not closed in this function.
    track.addRun(id, source, ends[0], kSampleRate);
    return run;
}

// Joins the segments into saved with whatever sound JoinCommand picks, so the same call makes the
// reference (no track there yet) and the file under test (track there). *log gets the last 2000
// bytes of ffmpeg's output, but stays as it was when the list file cannot be opened.
bool join(const QStringList &segments, const QString &saved, QString *log)
{
    const JoinCommand join(segments);
    const QString list = saved + QStringLiteral(".txt");
    QFile listFile(list);
    if (!listFile.open(QIODevice::WriteOnly))
        return false;
    listFile.write(join.listText().toUtf8());
    // Closed before ffmpeg starts, or the list might still sit in the buffer and be read as empty
    // or cut short.
    listFile.close();
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    const FFmpegCommand command = join.command(list, saved);
    ffmpeg.start(command.program, command.arguments);
    const bool ended = ffmpeg.waitForFinished(kSlow_ms);
    *log = QString::fromUtf8(ffmpeg.readAll().right(2000));
    // The exit code counts only for a run that ended: after a timeout it says nothing about the
    // join.
    return ended && ffmpeg.exitCode() == 0;
}

} // namespace

// The sound encoded while recording is cut from the runs exactly as the join
// cuts it from their files: the saved file's beeps fall where the join of the
// same segments puts them, and it is as long.
class TestSoundTrack : public QObject
{
    Q_OBJECT

private slots:
    void cutsTheSoundAsTheJoinDoes_data()
    {
        QTest::addColumn<QList<SegmentPlan>>("plans");
        // Each segment's file name was a standby's before, whose runs
        // delivered other sound until it was dropped (renewed in a pause).
        QTest::addColumn<bool>("droppedStandby");
        QTest::addColumn<bool>("serves");
        // A plan reads: picture length, moments of the flashes, then one offset and one length per
        // sound source, all in seconds. Here the sound starts 0.8 s after the picture and lasts
        // 2.2 s, so both end at 3.0.
        QTest::newRow("sound device slow to open")
            << QList<SegmentPlan>{{3.0, {1.5, 2.4}, {0.8}, {2.2}}} << false << true;
        QTest::newRow("sound from before the first frame (a standby)")
            << QList<SegmentPlan>{{3.0, {0.5, 2.0}, {-0.5}, {3.5}}} << false << true;
        QTest::newRow("sound ending before the picture")
            << QList<SegmentPlan>{{3.0, {0.6, 1.8}, {0.1}, {2.0}}} << false << true;
        QList<SegmentPlan> paused;
        // Six segments of 1.5 to 2.0 s make five pauses. The first source ends with the picture
        // each time (0.15 + 1.35 = 1.5 for i = 0). The second ends at -0.3 + 2.1 = 1.8, which is
        // past the picture in the first three segments and short of it in the last two, so both
        // cutting and filling are exercised.
        for (int i = 0; i < 6; ++i)
            paused << SegmentPlan{1.5 + 0.1 * i, {0.7}, {0.15, -0.3}, {1.5 - 0.15 + 0.1 * i, 2.1}};
        QTest::newRow("five pauses, both sources, offsets of their own") << paused << false << true;
        QTest::newRow("five pauses, each segment named as a standby dropped before it")
            << paused << true << true;
        // The rows above hold their own copies of the list, so emptying the third segment here
        // changes just the row that follows.
        paused[2].soundOffsets_s.clear();
        paused[2].soundLengths_s.clear();
        paused[2].flashes_s.clear();
        QTest::newRow("a segment without sound among them") << paused << false << true;
        // Nothing to encode: the join makes the file as it always did.
        QTest::newRow("no device ever delivered")
            << QList<SegmentPlan>{{2.0, {}, {}, {}}} << false << false;
    }

    void cutsTheSoundAsTheJoinDoes()
    {
        QFETCH(QList<SegmentPlan>, plans);
        QFETCH(bool, droppedStandby);
        QFETCH(bool, serves);
        QTemporaryDir folder;
        QStringList segments;
        for (int i = 0; i < plans.size(); ++i) {
            const QString segment = folder.filePath(QStringLiteral("take@%1.mp4").arg(i));
            QVERIFY(writeEndedSegment(segment, plans.at(i), kClock + 10.0 * i));
            segments << segment;
        }
        // The classic join of the same segments, the reference.
        QString log;
        // The reference has to be joined before the track is finished: afterwards JoinCommand
        // would find the track and the file would be compared with itself.
        const QString reference = folder.filePath(QStringLiteral("reference.mp4"));
        QVERIFY2(join(segments, reference, &log), qPrintable(log));

        SoundTrack track;
        QSignalSpy finished(&track, &SoundTrack::finished);
        std::vector<std::unique_ptr<FFmpegProcess>> runs;
        for (int i = 0; i < plans.size(); ++i) {
            const QString &segment = segments.at(i);
            const SegmentTiming timing = SegmentTiming::load(segment);
            CaptureCommand command;
            command.quality = Quality::High; // the fixture's 48 kHz
            command.micName = QStringLiteral("mic");
            // The number of offsets in the plan picks the choice of sound, and the loops below
            // follow command.soundSources(), so a segment without offsets gets no run at all.
            const int sources = plans.at(i).soundOffsets_s.size();
            command.sound = sources == 2   ? SoundChoice::Both
                            : sources == 1 ? SoundChoice::System
                                           : SoundChoice::None;
            if (droppedStandby) {
                // The same path is added twice and gets an id each time, so the runs must be kept
                // apart by id and not by name. The dropped one claims a start 0.4 s earlier: if
                // any of its sound leaked into the track, beeps would move or multiply far beyond
                // the 3 ms allowed below.
                const SoundPlan::Id dropped = track.addSegment(segment);
                for (SoundSource source : command.soundSources()) {
                    runs.push_back(playRun(track, dropped, segment, source));
                    QVERIFY(runs.back());
                    track.setSoundStart(dropped, source, timing.soundStarts.value(source) - 0.4);
                }
                track.discardSegment(dropped);
            }
            const SoundPlan::Id id = track.addSegment(segment);
            // The clock is in seconds and the track takes microseconds: 1797000000.0 becomes
            // 1797000000000000, which a double still holds exactly to the microsecond.
            track.beginSegment(id, qint64(timing.pictureStart * 1e6), command);
            for (SoundSource source : command.soundSources()) {
                runs.push_back(playRun(track, id, segment, source));
                QVERIFY(runs.back());
                // The start is told after the run was added, while its samples may already be
                // arriving, so the track has to cope with sound whose place in time it learns
                // later.
                track.setSoundStart(id, source, timing.soundStarts.value(source));
            }
            // Nothing waits for the runs here: a segment can be ended while its ffmpeg is still
            // writing into the pipe.
            track.endSegment(id, timing);
        }
        track.finish(segments);
        // wait() counts a signal emitted while it waits, so the end has to come through the event
        // loop and not from within finish().
        QVERIFY(finished.wait(kSlow_ms));
        QCOMPARE(finished.first().first().toBool(), serves);
        // The signal and the disk must agree: a track that reports success is one JoinCommand then
        // takes, and after a failure it takes none.
        QCOMPARE(JoinCommand(segments).soundTrack().isEmpty(), !serves);
        if (!serves)
            return;

        const QString saved = folder.filePath(QStringLiteral("saved.mp4"));
        QVERIFY2(join(segments, saved, &log), qPrintable(log));
        const MediaInfo info = probeMedia(saved);
        QVERIFY2(info.error.isEmpty(), qPrintable(info.error));
        QVERIFY2(qAbs(info.soundSpan_s - info.videoSpan_s) < 0.05,
                 qPrintable(QStringLiteral("picture %1 s, sound %2 s")
                                .arg(info.videoSpan_s)
                                .arg(info.soundSpan_s)));
        const QByteArray heard = playedSound(saved);
        const QByteArray expected = playedSound(reference);
        // Two bytes make a sample, hence the halves. The lengths may differ by less than a
        // hundredth of the sample rate, 480 samples at 48 kHz.
        QVERIFY2(qAbs(heard.size() - expected.size()) / 2 < kSampleRate / 100,
                 qPrintable(QStringLiteral("%1 samples, the join %2")
                                .arg(heard.size() / 2)
                                .arg(expected.size() / 2)));
        const QList<double> beeps = beepStarts(heard);
        const QList<double> reference_s = beepStarts(expected);
        // Compared before the loop, which uses one index for both lists.
        QCOMPARE(beeps.size(), reference_s.size());
        for (int i = 0; i < beeps.size(); ++i)
            QVERIFY2(qAbs(beeps.at(i) - reference_s.at(i)) < 0.003,
                     qPrintable(QStringLiteral("beep %1 at %2 s, the join's at %3 s")
                                    .arg(i)
                                    .arg(beeps.at(i))
                                    .arg(reference_s.at(i))));
    }

    // The track is taken only for the segments its saved plan names, with
    // their frames; what an older version saved beside its track (a line of
    // name and frames for each segment) still serves, so a recording it left
    // unsaved is recovered with its track.
    void theTrackServesOnlyTheSegmentsItsPlanNames_data()
    {
        // What an older version saved (%1, %2: the segments' names; %3, %4:
        // their frames), or else a plan of so many segments.
        QTest::addColumn<QString>("olderSummary");
        QTest::addColumn<int>("planned");
        QTest::addColumn<bool>("microphoneToo");
        QTest::addColumn<bool>("serves");
        QTest::newRow("an older version's summary")
            << QStringLiteral("%1\t%3\n%2\t%4\n") << 0 << false << true;
        QTest::newRow("an older version's summary of the first segment alone")
            << QStringLiteral("%1\t%3\n") << 0 << false << false;
        // The names fit, but the second segment is said to have 7 frames, which is not what its
        // timing file tells.
        QTest::newRow("an older version's summary, other frames")
            << QStringLiteral("%1\t%3\n%2\t7\n") << 0 << false << false;
        QTest::newRow("neither") << QStringLiteral("{\"segments\": []}") << 0 << false << false;
        QTest::newRow("the plan saved with the track") << QString() << 2 << false << true;
        QTest::newRow("a plan of the first segment alone") << QString() << 1 << false << false;
        QTest::newRow("a plan of other sources") << QString() << 2 << true << false;
    }

    void theTrackServesOnlyTheSegmentsItsPlanNames()
    {
        QFETCH(QString, olderSummary);
        QFETCH(int, planned);
        QFETCH(bool, microphoneToo);
        QFETCH(bool, serves);
        QTemporaryDir folder;
        QStringList segments;
        for (int i = 0; i < 2; ++i) {
            const QString segment = folder.filePath(QStringLiteral("take@%1.mp4").arg(i));
            QVERIFY(writeEndedSegment(segment, {1.0, {0.5}, {0.1}, {0.8}}, kClock + 10.0 * i));
            segments << segment;
        }
        const QString first = segments.first();
        // An empty file will do as the track: JoinCommand is asked what it would take, and no
        // ffmpeg reads it in this test.
        QFile track(SegmentTiming::trackPath(first));
        QVERIFY(track.open(QIODevice::WriteOnly));
        track.close();
        SoundPlan plan;
        for (int i = 0; i < planned; ++i) {
            const SegmentTiming timing = SegmentTiming::load(segments.at(i));
            const SoundPlan::Id id = plan.add(segments.at(i));
            QList<SoundSource> sources{SoundSource::System};
            if (microphoneToo)
                sources << SoundSource::Microphone;
            // The plan repeats what the segment's own timing says, apart from the sources: the
            // fixture wrote one sound, so a plan with the microphone added no longer matches.
            plan.place(id, timing.pictureStart, sources, timing.audioRate, timing.audioKbps);
            plan.setEnded(id, timing);
        }
        if (olderSummary.isEmpty()) {
            QVERIFY(plan.save(SegmentTiming::trackPlanPath(first)));
        } else {
            // Both kinds of plan go to the same path, so the reader has to tell them apart by
            // content. The file is closed at the end of this block, before JoinCommand reads it.
            QFile summary(SegmentTiming::trackPlanPath(first));
            QVERIFY(summary.open(QIODevice::WriteOnly));
            // Each later arg() fills the lowest marker left, so in the two-line summary the first
            // segment's frames go to %3 and the second's to %4.
            summary.write(
                olderSummary
                    .arg(QFileInfo(segments.at(0)).fileName(), QFileInfo(segments.at(1)).fileName())
                    .arg(SegmentTiming::load(segments.at(0)).frames)
                    .arg(SegmentTiming::load(segments.at(1)).frames)
                    .toUtf8());
        }
        const JoinCommand join(segments);
        QCOMPARE(join.soundTrack(), serves ? SegmentTiming::trackPath(first) : QString());
        QCOMPARE(join.segments(), segments);
        // The list is the same either way: the track changes only where the sound comes from.
        QCOMPARE(join.listText(), JoinCommand({segments.first()}).listText() +
                                      JoinCommand({segments.last()}).listText());
    }

    // A recording an older version left unsaved, its track beside it with
    // that version's summary: saved at the next start with that track's sound.
    void anOlderVersionsRecordingIsSavedWithItsTrack()
    {
        QTemporaryDir output;
        const QString folder = SegmentFolder::path(output.path());
        QVERIFY(QDir().mkpath(folder));
        QStringList segments;
        QString summary;
        for (int i = 0; i < 2; ++i) {
            const QString segment = folder + QStringLiteral("/take@%1.mp4").arg(i);
            QVERIFY(writeEndedSegment(segment, {1.0, {0.5}, {0.1}, {0.8}}, kClock + 10.0 * i));
            segments << segment;
            // The line has the bare file name, without the folder, as the summary in the test
            // above.
            summary +=
                QStringLiteral("take@%1.mp4\t%2\n").arg(i).arg(SegmentTiming::load(segment).frames);
        }
        // The track's one beep is where the runs' files have none.
        bool ok = false;
        // The segments last 1 s each with a beep at 0.5, so a join of their own sound would beep
        // at 0.5 and 1.5. The track beeps once, from 1.3 to 1.4, which tells the two sources apart
        // in the saved file.
        runFfmpeg({QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                   QStringLiteral("-i"),
                   QStringLiteral("aevalsrc='0.5*sin(2*PI*1000*t)*between(t,1.3,1.4)':s=%1:d=2")
                       .arg(kSampleRate),
                   QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"),
                   QStringLiteral("aac"), QStringLiteral("-f"), QStringLiteral("mp4"),
                   SegmentTiming::trackPath(segments.first())},
                  &ok);
        QVERIFY(ok);
        QFile saved(SegmentTiming::trackPlanPath(segments.first()));
        QVERIFY(saved.open(QIODevice::WriteOnly));
        saved.write(summary.toUtf8());
        saved.close();

        // Both segments must come back as one recording, in order, with the track and its plan
        // beside them not taken for segments.
        QCOMPARE(SegmentFolder::unfinished(output.path()), QList<QStringList>{segments});
        const QString target = SegmentFolder::finalPath(output.path(), segments.first());
        RecordingSaver saver(output.path(), target, segments);
        QSignalSpy done(&saver, &RecordingSaver::finished);
        QCOMPARE(saver.start(), RecordingSaver::Outcome::Running);
        QVERIFY(done.wait(kSlow_ms));
        QCOMPARE(saver.outcome(), RecordingSaver::Outcome::Saved);
        const QList<double> beeps = beepStarts(playedSound(target));
        QStringList heard;
        for (double beep : beeps)
            heard << QString::number(beep);
        // The count is tested first, since first() on an empty list is not allowed. The 30 ms
        // leave room for the sound having been encoded as AAC.
        QVERIFY2(beeps.size() == 1 && qAbs(beeps.first() - 1.3) < 0.03,
                 qPrintable(QStringLiteral("beeps at %1 s").arg(heard.join(QLatin1Char(' ')))));
        // Once the recording is saved, the track and its plan are gone from beside the segments.
        QVERIFY(!QFile::exists(SegmentTiming::trackPath(segments.first())));
        QVERIFY(!QFile::exists(SegmentTiming::trackPlanPath(segments.first())));
    }
};

MIRELCAP_TEST_MAIN(TestSoundTrack)
#include "tst_soundtrack.moc"
