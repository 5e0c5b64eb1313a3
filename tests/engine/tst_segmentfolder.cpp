/*
 * Fills a temporary output folder with made-up segments, saved files and sometimes a marker, then
 * compares what SegmentFolder::unfinished() offers with the row's expectation. Contents are
 * filler: names, sizes and modification times are what the tests vary, so the files are written
 * with a chosen time. Each recording found is flattened into one comma-joined string, which lets a
 * row state both the grouping and the order of its segments.
 */
#include "engine/segmentfolder.h"
#include "support/testenvironment.h"

#include <QDateTime>

namespace
{

// Holds characters outside ASCII, so file names of that kind are covered throughout.
const QString kTake = QStringLiteral("Tavrix录屏 2026-01-02 03-04-05");

// Returns false if any step fails, a short write included. Size 0 is valid and leaves an empty
// file.
bool writeFile(const QString &path, int size, const QDateTime &written)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(size, 'x')) != size ||
        !file.flush())
        return false;
    // Set after the flush, because writing buffered data later would replace the modification time
    // with the present one.
    return file.setFileTime(written, QFileDevice::FileModificationTime);
}

} // namespace

// Which recordings a start-up offers to save: segments without a saved file
// and without a marker written after them.
class TestSegmentFolder : public QObject
{
    Q_OBJECT

private slots:
    void finalNameDropsTheSegmentNumber()
    {
        // The file moves up from the segment folder to the output folder, loses "@0" and keeps its
        // extension.
        QCOMPARE(SegmentFolder::finalPath(QStringLiteral("/v"),
                                          QStringLiteral("/v/TVX_TEMP/") + kTake + "@0.mp4"),
                 QStringLiteral("/v/") + kTake + ".mp4");
    }

    void unfinished_data()
    {
        // These go into the segment folder, while the names under "saved" go into the output
        // folder itself.
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("markerAge_s"); // seconds after the segments; -1000: none
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<QStringList>("offered"); // the names, in order, joined by ","
        const QString a = kTake, b = QStringLiteral("Tavrix录屏 2026-01-02 04-00-00");
        QTest::newRow("nothing") << QStringList() << -1000 << QStringList() << QStringList();
        QTest::newRow("one segment left")
            << QStringList{a + "@0.mp4"} << -1000 << QStringList() << QStringList{a + "@0.mp4"};
        // The numbers must be compared as numbers: sorted as text, "@10" would come before "@2".
        QTest::newRow("segments in recording order, past nine")
            << QStringList{a + "@10.flv", a + "@2.flv", a + "@0.flv", a + "@1.flv"} << -1000
            << QStringList()
            << QStringList{a + "@0.flv," + a + "@1.flv," + a + "@2.flv," + a + "@10.flv"};
        // Each segment is named by its own start time: those after a pause
        // belong to the "@0" before them, a new "@0" begins another recording.
        const QString c = QStringLiteral("Tavrix录屏 2026-01-02 03-04-15"),
                      d = QStringLiteral("Tavrix录屏 2026-01-02 03-04-25");
        QTest::newRow("paused: one recording over several start times")
            << QStringList{a + "@0.mp4", c + "@1.mp4", d + "@2.mp4", b + "@0.mp4"} << -1000
            << QStringList()
            << QStringList{a + "@0.mp4," + c + "@1.mp4," + d + "@2.mp4", b + "@0.mp4"};
        QTest::newRow("saved: the final file exists")
            << QStringList{a + "@0.mp4", a + "@1.mp4"} << -1000 << QStringList{a + ".mp4"}
            << QStringList();
        QTest::newRow("saved: a marker written after them")
            << QStringList{a + "@0.mp4"} << 5 << QStringList() << QStringList();
        QTest::newRow("a marker older than the segments does not count")
            << QStringList{a + "@0.mp4"} << -5 << QStringList() << QStringList{a + "@0.mp4"};
        QTest::newRow("two recordings, one saved")
            << QStringList{a + "@0.mp4", b + "@0.mp4", b + "@1.mp4"} << -1000
            << QStringList{a + ".mp4"} << QStringList{b + "@0.mp4," + b + "@1.mp4"};
        // The saved .mp4 settles only the .mp4 segment; the .flv one of the same name is still
        // offered.
        QTest::newRow("same name, other format: another recording")
            << QStringList{a + "@0.mp4", a + "@0.flv"} << -1000 << QStringList{a + ".mp4"}
            << QStringList{a + "@0.flv"};
        // In turn: a wrong ending, no "@" number, a number that is none, and a file of 0 bytes.
        QTest::newRow("other files and empty segments are not recordings")
            << QStringList{a + "@0.mp4.txt", "notes.mp4", a + "@x.mp4", "empty@0.mp4"} << -1000
            << QStringList() << QStringList();
    }

    void unfinished()
    {
        QFETCH(QStringList, files);
        QFETCH(int, markerAge_s);
        QFETCH(QStringList, saved);
        QFETCH(QStringList, offered);
        QTemporaryDir output;
        const QString folder = SegmentFolder::path(output.path());
        QVERIFY(QDir().mkpath(folder));
        // A minute back, so that a marker written 5 s after the segments still lies in the past.
        const QDateTime recorded = QDateTime::currentDateTime().addSecs(-60);
        // The name decides the size: what starts with "empty" gets 0 bytes, the others 100.
        for (const QString &file : files)
            QVERIFY(writeFile(folder + "/" + file, file.startsWith("empty") ? 0 : 100, recorded));
        for (const QString &file : saved)
            QVERIFY(writeFile(output.filePath(file), 100, recorded));
        // The marker is an empty file, so its name and time are all it can tell.
        if (markerAge_s != -1000)
            QVERIFY(writeFile(folder + "/" + SegmentFolder::markerName(), 0,
                              recorded.addSecs(markerAge_s)));

        QStringList found;
        for (const QStringList &recording : SegmentFolder::unfinished(output.path())) {
            QStringList names;
            for (const QString &segment : recording) {
                // Segments come back as full paths, directly inside the segment folder.
                QCOMPARE(QFileInfo(segment).path(), folder);
                names << QFileInfo(segment).fileName();
            }
            found << names.join(QLatin1Char(','));
        }
        // Sorting drops the order between recordings, so that order is not tested; the order
        // within a recording is, since its names were joined before. Rows must list their expected
        // strings sorted.
        found.sort();
        QCOMPARE(found, offered);
    }

    void aMissingOutputFolderHasNothing()
    {
        // A folder that does not exist gives an empty list, as one without recordings does.
        QVERIFY(SegmentFolder::unfinished(QStringLiteral("/nonexistent/videos")).isEmpty());
    }
};

MIRELCAP_TEST_MAIN(TestSegmentFolder)
#include "tst_segmentfolder.moc"
