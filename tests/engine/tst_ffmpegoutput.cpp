#include "engine/audiodevicelisting.h"
#include "engine/packetlisting.h"
#include "engine/recordingsaver.h"
#include "engine/segmenttiming.h"
#include "support/testenvironment.h"
#include "windows/elapsedtime.h"

#include <QFile>
#include <QRegularExpression>

// Every reader of ffmpeg's output against what the ffmpeg of each supported
// Debian release really printed (ffmpegoutput/capture.sh made the files;
// 5.1 is Debian 12's, 7.1 Debian 13's). The live tests see only the ffmpeg
// of the machine they run on.
class TestFFmpegOutput : public QObject
{
    Q_OBJECT

    static QString output(const QString &release, const QString &name)
    {
        QFile file(QStringLiteral(TEST_SOURCE_DIR "/ffmpegoutput/ffmpeg-%1/%2").arg(release, name));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("missing fixture %s", qPrintable(file.fileName()));
        return QString::fromUtf8(file.readAll());
    }

    static void releases()
    {
        QTest::addColumn<QString>("release");
        QTest::addColumn<qint64>("joinedBytes"); // the join's final size
        QTest::newRow("ffmpeg 5.1") << "5.1" << qint64(3618);
        QTest::newRow("ffmpeg 7.1") << "7.1" << qint64(3601);
    }

private slots:
    void packetsOfASegment_data() { releases(); }
    void packetsOfASegment()
    {
        QFETCH(QString, release);
        // Five frames at 30000/1001 with B-frames: stored out of order.
        const PacketListing listing(output(release, "segment.framemd5"));
        QCOMPARE(listing.tick(), 1.0 / 30000);
        QCOMPARE(listing.times(), (QList<qint64>{0, 4004, 2002, 1001, 3003}));
        QVERIFY(listing.bytes() > 1000);
    }

    void soundIsToldFromNoSound_data() { releases(); }
    void soundIsToldFromNoSound()
    {
        QFETCH(QString, release);
        // 0.1 s of 48 kHz stereo 16-bit samples.
        QCOMPARE(PacketListing(output(release, "sound.framemd5")).bytes(), qint64(19200));
        // A run killed before its first sample leaves a file ffmpeg fails on.
        const PacketListing killed(output(release, "silent.framemd5"));
        QCOMPARE(killed.bytes(), qint64(0));
        QCOMPARE(killed.times(), QList<qint64>{});
    }

    void devicesAreListed_data() { releases(); }
    void devicesAreListed()
    {
        QFETCH(QString, release);
        const AudioDeviceListing listing(output(release, "sources.txt"));
        QVERIFY(listing.answered());
        QVERIFY(!listing.hasSystemSound());
        QCOMPARE(listing.microphone(), QStringLiteral("microphone"));
        QVERIFY(!AudioDeviceListing(output(release, "sources-no-server.txt")).answered());
    }

    void aRunsInputStartIsRead_data() { releases(); }
    void aRunsInputStartIsRead()
    {
        QFETCH(QString, release);
        // The sound server's clock is the wall clock: some time after 2020.
        QVERIFY(SegmentTiming::inputStart(output(release, "sound-run.txt")) > 1.6e9);
        QCOMPARE(SegmentTiming::inputStart(output(release, "capture-run.txt")), 0.0);
        QCOMPARE(SegmentTiming::inputStart(output(release, "sources.txt")),
                 SegmentTiming::kUnknown);
    }

    void theBarsClockFollowsTheStats_data() { releases(); }
    void theBarsClockFollowsTheStats()
    {
        QFETCH(QString, release);
        // A 2.1 s run reported every half second.
        ElapsedTime elapsed;
        QStringList labels;
        static const QRegularExpression breaks(QStringLiteral("[\r\n]"));
        for (const QString &line : output(release, "capture-run.txt").split(breaks)) {
            const QString label = elapsed.update(line);
            if (!label.isNull())
                labels << label;
        }
        QCOMPARE(labels.filter(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$")), labels);
        QVERIFY2(labels.size() >= 4, qPrintable(labels.join(' ')));
        QCOMPARE(labels.last(), QStringLiteral("00:00:02"));
    }

    void theJoinsProgressIsRead_data() { releases(); }
    void theJoinsProgressIsRead()
    {
        QFETCH(QString, release);
        QFETCH(qint64, joinedBytes);
        const QString reports = output(release, "join-progress.txt");
        QCOMPARE(RecordingSaver::progressPercent(reports, joinedBytes), 100);
        QCOMPARE(RecordingSaver::progressPercent(reports, joinedBytes * 2), 50);
    }
};

MIRELCAP_TEST_MAIN(TestFFmpegOutput)
#include "tst_ffmpegoutput.moc"
