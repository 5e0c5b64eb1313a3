/*
 * Joins small made-up segments through DlgConcat and checks the error text, the target file, the
 * marker and what is left of the segments; RecordingSaver::progressPercent is tried separately on
 * fixed texts. useStandIn puts a shell script named ffmpeg ahead of the real one, so a test
 * chooses the output size, the printed text and how long the process lingers, while
 * realJoinPlaysAsOne runs the ffmpeg of the normal PATH. The tests share this process's
 * environment and one temporary directory, and init resets PATH and the folder names before each
 * row. useStandIn therefore has to run inside the test, before the dialog starts ffmpeg.
 */
#include "../engine/mediaprobe.h"
#include "../engine/segmentfixture.h"
#include "engine/qvideoconfig.h"
#include "engine/segmenttiming.h"
#include "support/testenvironment.h"
#include "windows/dlgconcat.h"

#include <QProcess>
#include <QTimer>

namespace
{

// Lies in the segment folder and gains one segment file name per line after a successful join. The
// spelling has to match the dialog's, because the tests both look for this file and create one
// beforehand.
const QString kMarker = QStringLiteral("_Tavrix录屏临时文件夹，录制完成后可以删除.txt");
constexpr int kSlow_ms = 60000;

// A stand-in for ffmpeg on PATH: writes STANDIN_SIZE bytes to its last
// argument, prints STANDIN_TEXT, then lingers STANDIN_SLEEP seconds.
const char kStandIn[] = R"(#!/bin/sh
for last; do :; done
head -c "${STANDIN_SIZE:-0}" /dev/zero > "$last"
printf '%s\n' "$STANDIN_TEXT"
exec sleep "${STANDIN_SLEEP:-0}"
)";

// True only if the file opened and took the full size. The content is built in memory and size is
// narrowed to int, which suits the few thousand bytes used here but not the size of a real
// recording.
bool writeFile(const QString &path, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray(int(size), 'x')) == size;
}

// An unreadable file yields "<missing>" instead of an empty array, so it cannot pass for an empty
// file, and QTRY_COMPARE can poll a path before the file exists.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Runs the dialog modally, never longer than a minute.
void runModally(DlgConcat &join)
{
    // The dialog is the timer's receiver, so a join that ends sooner and is destroyed takes the
    // pending reject with it.
    QTimer::singleShot(kSlow_ms, &join, &QDialog::reject);
    join.exec();
}

} // namespace

// Joining the segments of a paused recording: the list file, the size-driven
// progress, the completion rule, the marker and every way it can fail.
class TestDlgConcat : public QObject
{
    Q_OBJECT

private:
    // Holds bin/ffmpeg and one folder per test function. It is deleted with the test object, so
    // files of one row are still there for the next.
    QTemporaryDir work;
    QString segmentFolder;
    QString outputFolder;
    // PATH as it was before the first test. init restores it, and useStandIn appends it so that
    // the script still finds head and sleep.
    QByteArray savedPath;

    // Writes one file of the given byte count per entry, named alike but for the number after the
    // @, and saves its timing with it. If a write fails the result is an empty list, which the
    // dialog reports as a failed join.
    QStringList makeSegments(const QList<qint64> &sizes)
    {
        QStringList segments;
        for (int i = 0; i < sizes.size(); ++i) {
            const QString path =
                segmentFolder + QStringLiteral("/Tavrix录屏 2026-01-02 03-04-05@%1.mp4").arg(i);
            // Thirty frames each, as their runs counted them.
            SegmentTiming timing;
            // At 29.97 frames per second, 30 frames last 30 / 29.97 = 1.001001 s, the duration the
            // list file test expects.
            timing.frames = 30;
            if (!writeFile(path, sizes.at(i)) || !timing.save(path))
                return {};
            segments << path;
        }
        return segments;
    }

    // Changes the environment of this process, which a started ffmpeg inherits. init puts back
    // PATH alone; the STANDIN values stay until the next call sets all three again.
    void useStandIn(qint64 outputSize, const QString &text, int linger_s = 0)
    {
        qputenv("PATH", QFile::encodeName(work.path() + QStringLiteral("/bin:")) + savedPath);
        qputenv("STANDIN_SIZE", QByteArray::number(outputSize));
        qputenv("STANDIN_TEXT", text.toUtf8());
        // The script ends in exec, so sleep takes over its process id. Ending the started process
        // thus ends the wait too, with no child left behind.
        qputenv("STANDIN_SLEEP", QByteArray::number(linger_s));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(work.isValid());
        savedPath = qgetenv("PATH");
        QVERIFY(QDir(work.path()).mkpath(QStringLiteral("bin")));
        QFile standIn(work.filePath(QStringLiteral("bin/ffmpeg")));
        QVERIFY(standIn.open(QIODevice::WriteOnly));
        // Written as a C string, so the terminating zero stays out of the script.
        standIn.write(kStandIn);
        standIn.close();
        QVERIFY(standIn.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // Runs before each data row, but the folder is named after the test function. Rows of one
    // function therefore find each other's segments and marker. The space in "out %1" puts paths
    // with blanks to the test as well.
    void init()
    {
        qputenv("PATH", savedPath);
        segmentFolder =
            work.filePath(QStringLiteral("out %1/TVX_TEMP").arg(QTest::currentTestFunction()));
        outputFolder = QFileInfo(segmentFolder).path();
        QVERIFY(QDir().mkpath(segmentFolder));
    }

    void cleanupTestCase() { qputenv("PATH", savedPath); }

    // The dialog is not executed here: polling in QTRY_COMPARE runs the event loop, and that is
    // enough for the join to begin and write its list beside the first segment.
    void listFileHoldsBareNamesEndedByCrLf()
    {
        useStandIn(0, QString(), 30);
        const QStringList segments = makeSegments({10, 20});
        QVideoConfig config;
        config.setOutputPath(outputFolder);
        DlgConcat join(&config, outputFolder + QStringLiteral("/clip.mp4"), segments);
        // Written once the segments are read, beside the event loop.
        QTRY_COMPARE(contents(segments.first() + QStringLiteral(".txt")),
                     QStringLiteral("file 'Tavrix录屏 2026-01-02 03-04-05@0.mp4'\r\n"
                                    "duration 1.001001\r\n"
                                    "file 'Tavrix录屏 2026-01-02 03-04-05@1.mp4'\r\n"
                                    "duration 1.001001\r\n")
                         .toUtf8());
        QCOMPARE(join.size(), QSize(250, 100));
    }

    // The percentage is total_size * 100 / totalBytes with the fraction dropped, and -1 means that
    // none can be given.
    void progress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("totalBytes");
        QTest::addColumn<int>("percent");
        const QString report = QStringLiteral("frame=12\ntotal_size=%1\nout_time_us=1200000\n"
                                              "progress=%2\n");
        QTest::newRow("half of one mebibyte")
            << report.arg(524288).arg("continue") << qint64(1048576) << 50;
        QTest::newRow("final report") << report.arg(1048576).arg("end") << qint64(1048576) << 100;
        // The later report counts: 786432 of 1048576 is 75, whereas the first one alone would give
        // 0.
        QTest::newRow("the newest of a block's reports")
            << report.arg(1024).arg("continue") + report.arg(786432).arg("continue")
            << qint64(1048576) << 75;
        QTest::newRow("no size") << QStringLiteral("Press [q] to stop") << qint64(1048576) << -1;
        QTest::newRow("size not known yet")
            << QStringLiteral("total_size=N/A\nprogress=continue\n") << qint64(1048576) << -1;
        QTest::newRow("the log's stats line is no report")
            << QStringLiteral("frame=  1 size=     512kB time=00:00:01.00") << qint64(1048576)
            << -1;
        QTest::newRow("tiny input") << report.arg(0).arg("continue") << qint64(500) << 0;
        // 1024 * 100 / 2000 = 51.2, shown as 51.
        QTest::newRow("tiny input written") << report.arg(1024).arg("end") << qint64(2000) << 51;
        // A total of zero has to give -1 and not reach a division.
        QTest::newRow("nothing to join") << report.arg(1024).arg("end") << qint64(0) << -1;
    }

    void progress()
    {
        QFETCH(QString, text);
        QFETCH(qint64, totalBytes);
        QFETCH(int, percent);
        QCOMPARE(RecordingSaver::progressPercent(text, totalBytes), percent);
    }

    void completionRule_data()
    {
        QTest::addColumn<qint64>("outputSize");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("error");
        const QString concat = QStringLiteral("Input #0\n[concat @ 0x1] Impossible to open 'x'");
        QTest::newRow("exactly half is good") << qint64(1500) << concat << QString();
        QTest::newRow("one byte less fails")
            << qint64(1499) << concat << QStringLiteral("[concat @ 0x1] Impossible to open 'x'\n");
        QTest::newRow("nothing written fails")
            << qint64(0) << concat << QStringLiteral("[concat @ 0x1] Impossible to open 'x'\n");
        QTest::newRow("without a concat line: the whole text")
            << qint64(10) << QStringLiteral("something else") << QStringLiteral("something else\n");
    }

    // outputSize is part of the target's name, so each row has a target of its own, while the
    // segment folder is the same for all rows.
    void completionRule()
    {
        QFETCH(qint64, outputSize);
        QFETCH(QString, said);
        QFETCH(QString, error);
        useStandIn(outputSize, said);
        QFile::remove(segmentFolder + QLatin1Char('/') + kMarker); // an earlier row's
        const QStringList segments = makeSegments({1000, 2000});
        // The target lies elsewhere: the file is written in the output folder, then moved.
        const QString target = work.filePath(QStringLiteral("elsewhere %1.mp4").arg(outputSize));
        QVideoConfig config;
        config.setOutputPath(outputFolder);
        DlgConcat join(&config, target, segments);
        runModally(join);
        QCOMPARE(join.errorText(), error);
        // A failed join leaves no file that could pass for the recording, and
        // no marker that would count the segments as saved.
        QCOMPARE(QFileInfo(target).size(), error.isEmpty() ? outputSize : 0);
        // The intermediate file has to be gone either way: moved to the target after a good join,
        // removed after a failed one.
        QVERIFY(!QFile::exists(outputFolder + QStringLiteral("/") + QFileInfo(target).fileName()));
        QVERIFY(!QFile::exists(segments.first() + QStringLiteral(".txt")));
        QCOMPARE(QFile::exists(segmentFolder + QLatin1Char('/') + kMarker), error.isEmpty());
        for (const QString &segment : segments)
            QVERIFY(QFile::exists(segment));
    }

    // The old marker is seven bytes without a final newline. One has to be added before the first
    // name, or that name would run on from the old text.
    void existingMarkerKeepsWhatItSaysAndGainsTheSavedNames()
    {
        // 3000 bytes equal the sum of both segments, well above the half that completion asks for.
        useStandIn(3000, QString());
        QVERIFY(writeFile(segmentFolder + QLatin1Char('/') + kMarker, 7));
        QVideoConfig config;
        config.setOutputPath(outputFolder);
        const QStringList segments = makeSegments({1000, 2000});
        DlgConcat join(&config, outputFolder + QStringLiteral("/clip.mp4"), segments);
        runModally(join);
        QCOMPARE(join.errorText(), QString());
        QByteArray expected(7, 'x');
        expected += '\n';
        for (const QString &segment : segments)
            expected += QFileInfo(segment).fileName().toUtf8() + '\n';
        QCOMPARE(contents(segmentFolder + QLatin1Char('/') + kMarker), expected);
    }

    void realJoinPlaysAsOne_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("two segments, joined") << 2;
        QTest::newRow("one segment, copied") << 1;
    }

    void realJoinPlaysAsOne()
    {
        QFETCH(int, count);
        // Segments as a recording leaves them: the picture in one-second
        // fragments, the sound beside it, and their timing.
        QStringList segments;
        double total_s = 0;
        for (int i = 0; i < count; ++i) {
            // arg replaces both %1 at once, so i = 1 gives "03-04-01@1".
            const QString path =
                segmentFolder + QStringLiteral("/Tavrix录屏 2026-01-02 03-04-0%1@%1.mp4").arg(i);
            // Lengths are 1 s and 2 s, so two segments should make 3 s. Losing either one would
            // miss that by at least a second, beyond the half second allowed below.
            const double seconds = 1 + i;
            QVERIFY(writeRecordedSegment(path, {seconds, {}, {0.2}, {seconds}}, 1797000000.0));
            segments << path;
            total_s += seconds;
        }
        const QString target = work.filePath(QStringLiteral("joined %1.mp4").arg(count));
        QVideoConfig config;
        config.setOutputPath(outputFolder);
        DlgConcat join(&config, target, segments);
        runModally(join);
        QCOMPARE(join.errorText(), QString());
        const MediaInfo joined = probeMedia(target);
        QVERIFY2(joined.error.isEmpty(), qPrintable(joined.error));
        // Exactly one stream of each kind: the sound kept beside the picture has to end up in the
        // same file, without a second track per segment.
        QCOMPARE(joined.count(QStringLiteral("video")), 1);
        QCOMPARE(joined.count(QStringLiteral("audio")), 1);
        QVERIFY2(qAbs(joined.duration_s - total_s) <= 0.5,
                 qPrintable(QStringLiteral("%1 against %2").arg(joined.duration_s).arg(total_s)));
        // A single segment has moved into the file; joined ones stay. Their
        // sound and timing are in the file now, and nowhere else.
        for (const QString &segment : segments) {
            QCOMPARE(QFile::exists(segment), count > 1);
            QCOMPARE(SegmentTiming::companions(segment), QStringList());
        }
    }

    void aJoinThatCannotStartSaysSo_data()
    {
        QTest::addColumn<QString>("why");
        QTest::newRow("no segments") << QStringLiteral("none");
        QTest::newRow("list file cannot be written") << QStringLiteral("folder");
        QTest::newRow("no ffmpeg") << QStringLiteral("ffmpeg");
    }

    // Each row breaks a different step, yet the dialog has to close by itself with the same text.
    // exec is called directly, without the timer of runModally, so that a rejection can come from
    // the dialog alone.
    void aJoinThatCannotStartSaysSo()
    {
        QFETCH(QString, why);
        QStringList segments = makeSegments({1000, 2000});
        // The list file is written beside the first segment and QFile creates no folders, so paths
        // under the absent "missing" folder make that write fail.
        if (why == QStringLiteral("none"))
            segments.clear();
        else if (why == QStringLiteral("folder"))
            segments = QStringList{work.filePath(QStringLiteral("missing/a@0.mp4")),
                                   work.filePath(QStringLiteral("missing/a@1.mp4"))};
        else
            qputenv("PATH", "/nonexistent");
        QVideoConfig config;
        config.setOutputPath(outputFolder);
        DlgConcat join(&config, outputFolder + QStringLiteral("/clip.mp4"), segments);
        QElapsedTimer timer;
        timer.start();
        // The start is not waited for: ffmpeg is missing until the dialog has told.
        const int result = join.exec();
        // Restored before the checks, since a failing QCOMPARE leaves the function at once.
        qputenv("PATH", savedPath);
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(timer.elapsed() < kSlow_ms); // returned without waiting for a user
        QCOMPARE(join.errorText(), QStringLiteral("视频文件合并失败!"));
        QVERIFY(!QFile::exists(segmentFolder + QLatin1Char('/') + kMarker));
    }

    void escapeWhileJoiningLeavesNoHalfFile()
    {
        useStandIn(100, QString(), 30);
        const QStringList segments = makeSegments({1000, 2000});
        const QString target = outputFolder + QStringLiteral("/clip.mp4");
        QVideoConfig config;
        config.setOutputPath(outputFolder);
        DlgConcat join(&config, target, segments);
        // Queued before exec, so it runs inside the dialog's own event loop. A timeout in
        // QTRY_VERIFY returns from the lambda only; Escape is then not sent and the timer of
        // runModally closes the dialog.
        QTimer::singleShot(0, &join, [&join, &target] {
            // Once the stand-in has written its part, the user gives up.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(target), kSlow_ms);
            QTest::keyClick(&join, Qt::Key_Escape);
        });
        runModally(join);
        // Cancelling has its own text, distinct from the one for a failed join.
        QCOMPARE(join.errorText(), QStringLiteral("视频文件合并已取消!"));
        QVERIFY(!QFile::exists(target));
        QVERIFY(!QFile::exists(segmentFolder + QLatin1Char('/') + kMarker));
        for (const QString &segment : segments)
            QVERIFY(QFile::exists(segment));
    }
};

MIRELCAP_TEST_MAIN(TestDlgConcat)
#include "tst_dlgconcat.moc"
