/*
 * Puts a recording and a join through output folders that are read-only, too small, absent or
 * filling up, and compares what is reported with what lies on the disk. Most cases mount a small
 * tmpfs as the output folder, then drive a recording bar or run the join dialog on segments
 * written beforehand. The cases share one temporary directory and stay apart by each using a
 * subfolder of its own. Where a disk and a bar are both used, the disk is declared first, so the
 * bar is destroyed before the unmount.
 */
#include "../engine/mediaprobe.h"
#include "engine/qvideoconfig.h"
#include "engine/segmentfolder.h"
#include "recordingbar.h"
#include "support/testenvironment.h"
#include "windows/dlgconcat.h"

#include <QProcess>

using namespace RecordingBar;

namespace
{

// A small file system of its own for one test (the tests run as root).
class Tmpfs
{
public:
    // The options reach mount as one argument after -o, so several are joined with commas, as in
    // "ro,size=4m".
    Tmpfs(const QString &folder, const QString &options) : m_folder(folder)
    {
        // The mount point has to exist before mount runs.
        QDir().mkpath(folder);
        // QProcess::execute gives a negative number when the program cannot start or crashes, so
        // only an exact 0 counts as mounted.
        m_mounted =
            QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               options, QStringLiteral("tmpfs"), folder}) == 0;
    }
    ~Tmpfs()
    {
        // A plain umount fails while a process still has something open there. The lazy one
        // detaches the folder at once, so the temporary directory around it can still be removed.
        if (m_mounted && QProcess::execute(QStringLiteral("umount"), {m_folder}) != 0)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_folder});
    }
    // A copy would unmount the same folder a second time.
    Tmpfs(const Tmpfs &) = delete;
    Tmpfs &operator=(const Tmpfs &) = delete;

    bool mounted() const { return m_mounted; }

private:
    QString m_folder;
    bool m_mounted = false;
};

// Writes a file until the file system has no room left but `spare` bytes.
bool fill(const QString &folder, qint64 spare)
{
    // The name matters to callers: theDiskFillsWhileRecording removes this file to get the room
    // back.
    QFile filler(folder + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(64 * 1024, 'f');
    // The first short write or failed flush ends the loop. The flush pushes out what QFile still
    // buffers, so that a full disk shows here and not later.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();
    // Cutting the end off the filler gives the room back: with 16384 to spare, a filler of 5242880
    // bytes shrinks to 5226496. The qMax keeps the size from going below zero when the filler is
    // smaller than `spare`.
    return filler.resize(qMax<qint64>(0, filler.size() - spare));
}

} // namespace

// The output folder unusable before, during and after a recording: a clear
// message, nothing reported as saved that is not there, no segment lost.
class TestOutputFolder : public QObject
{
    Q_OBJECT

    QTemporaryDir work;

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("needs the test sound server");
        // Tried once for the whole class, since a skip here skips every test. The probe is
        // unmounted when this function returns.
        Tmpfs probe(work.filePath(QStringLiteral("probe")), QStringLiteral("size=1m"));
        if (!probe.mounted())
            QSKIP("needs to mount a small file system (root)");
    }

    void refusedBeforeFfmpegStarts_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("message");
        // With 4 MiB of room the size is not the obstacle, only the missing right to write.
        QTest::newRow("read-only file system")
            << QStringLiteral("ro,size=4m") << QStringLiteral("无法写入视频文件夹");
        // Writable this time, so only the lack of room can be the reason.
        QTest::newRow("file system too full")
            << QStringLiteral("size=1m") << QStringLiteral("视频文件夹所在磁盘空间不足");
    }

    void refusedBeforeFfmpegStarts()
    {
        QFETCH(QString, options);
        QFETCH(QString, message);
        // The row's name becomes the folder's name, which gives each row its own mount point.
        const QString folder = work.filePath(QTest::currentDataTag());
        Tmpfs disk(folder, options);
        QVERIFY(disk.mounted());
        auto bar = make(folder, 1);
        QSignalSpy errors(bar.get(), &ScreenFloating::sig_recordError);
        QSignalSpy done(bar.get(), &ScreenFloating::sig_recordDone);
        QString error;
        QVERIFY(!begin(*bar, &error));
        // The text has to open with the cause and close with the folder concerned.
        QVERIFY2(error.startsWith(message) && error.endsWith(folder), qPrintable(error));
        // Exactly one error; the wait allows for a signal that comes after begin has returned.
        QTRY_COMPARE(errors.size(), 1);
        QVERIFY(done.isEmpty());
        QCOMPARE(capturingFfmpeg(), qint64(0));
        // A folder that does not exist lists as empty too, so this holds whether or not the
        // segment folder was made.
        QVERIFY(QDir(SegmentFolder::path(folder)).entryList(QDir::Files).isEmpty());
    }

    void aMissingFolderIsMade()
    {
        // Several levels deep, and none of them is made by the test.
        const QString folder = work.filePath(QStringLiteral("not/there/yet"));
        auto bar = make(folder, 1);
        QString error;
        QVERIFY2(begin(*bar, &error), qPrintable(error));
        QStringList segments;
        QVERIFY(RecordingBar::stop(*bar, &segments));
        QCOMPARE(segments.size(), 1);
        QVERIFY(segments.first().startsWith(SegmentFolder::path(folder)));
        QCOMPARE(decodeErrors(segments.first()), QString());
    }

    void theDiskFillsWhileRecording()
    {
        const QString folder = work.filePath(QStringLiteral("filling"));
        // begin has to succeed here, so the disk is much larger than the 1 MiB one that is refused
        // above.
        Tmpfs disk(folder, QStringLiteral("size=24m"));
        QVERIFY(disk.mounted());
        auto bar = make(folder, 1);
        QSignalSpy errors(bar.get(), &ScreenFloating::sig_recordError);
        QString error;
        QVERIFY2(begin(*bar, &error), qPrintable(error));
        // Time for some video to reach the disk; without it the length check at the end would have
        // nothing to find.
        QTest::qWait(1500);
        QVERIFY(fill(folder, 0));
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, kSlow_ms);
        // Said plainly, not hidden among ffmpeg's statistics: the disk is
        // full, which folder, and that what was recorded is kept.
        const QString text = errors.first().first().toString();
        QVERIFY2(text.startsWith(QStringLiteral("磁盘已满")) && text.contains(folder) &&
                     text.contains(QStringLiteral("已录制的部分保留")),
                 qPrintable(text));
        QCOMPARE(bar->failure(), Recording::Failure::DiskFull);
        // What was written before the disk filled still plays; only the
        // fragment being written then is cut short.
        QFile::remove(folder + QStringLiteral("/filler"));
        const QStringList kept =
            QDir(SegmentFolder::path(folder)).entryList({QStringLiteral("*.mp4")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        const MediaInfo info =
            probeMedia(SegmentFolder::path(folder) + QLatin1Char('/') + kept.first());
        QVERIFY2(info.error.isEmpty(), qPrintable(info.error));
        QVERIFY2(info.videoSpan_s >= 0.5, qPrintable(QString::number(info.videoSpan_s)));
    }

    void aJoinOnAFullDiskSavesNothingAndKeepsTheSegments()
    {
        const QString folder = work.filePath(QStringLiteral("join"));
        Tmpfs disk(folder, QStringLiteral("size=8m"));
        QVERIFY(disk.mounted());
        const QString segments = SegmentFolder::path(folder);
        QVERIFY(QDir().mkpath(segments));
        // Two parts of one recording: the last check expects them to count as a single unfinished
        // entry.
        const QStringList files{segments + QStringLiteral("/take@0.mp4"),
                                segments + QStringLiteral("/take@1.mp4")};
        for (const QString &file : files)
            QVERIFY(writeSegment(file, 3));
        // Taken before the join, so that a segment cut short or rewritten by it shows as a changed
        // size.
        QList<qint64> sizes;
        for (const QString &file : files)
            sizes << QFileInfo(file).size();
        // Room for the list file, not for the joined video.
        QVERIFY(fill(folder, 16 * 1024));

        const QString target = folder + QStringLiteral("/take.mp4");
        QVideoConfig config;
        config.setOutputPath(folder);
        DlgConcat join(&config, target, files);
        // exec blocks in its own event loop. Should the join never finish, this closes the dialog
        // and the checks below fail, where the test would otherwise hang.
        QTimer::singleShot(kSlow_ms, &join, &QDialog::reject);
        join.exec();
        QVERIFY(!join.errorText().isEmpty());
        QVERIFY(!QFile::exists(target));
        // The marker stands for segments already saved; left here, it would contradict the failed
        // join.
        QVERIFY(!QFile::exists(segments + QLatin1Char('/') + SegmentFolder::markerName()));
        for (int i = 0; i < files.size(); ++i)
            QCOMPARE(QFileInfo(files.at(i)).size(), sizes.at(i));
        // Still offered at the next start.
        QCOMPARE(SegmentFolder::unfinished(folder).size(), 1);
    }
};

MIRELCAP_TEST_MAIN(TestOutputFolder)
#include "tst_outputfolder.moc"
