/*
 * Checks the clock text that ElapsedTime makes out of ffmpeg's progress output. A row's finished
 * segments go through update() and segmentEnded() in turn, which banks their time; the label
 * returned for one more line is then compared. An expected null label stands for a line without a
 * usable time.
 */
#include "support/testenvironment.h"
#include "windows/elapsedtime.h"

// The bar's clock: ffmpeg's own time while nothing was paused, the sum over
// segments afterwards.
class TestElapsedTime : public QObject
{
    Q_OBJECT

private slots:
    void labelText_data()
    {
        QTest::addColumn<QStringList>("finishedSegments"); // progress lines, each a paused run
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("label"); // null: the line changes nothing

        // Builds a whole progress line ending in a carriage return, so the time has to be picked
        // out from between other fields.
        const auto at = [](const char *time) {
            return QStringLiteral(
                       "frame=  10 fps= 30 q=0.0 size=  10kB time=%1 bitrate= 1.0kbits/s\r")
                .arg(QLatin1String(time));
        };
        QTest::newRow("first segment: ffmpeg's own text")
            << QStringList() << at("00:01:02.50") << QStringLiteral("00:01:02");
        // 90 s banked plus 10 s now is 100 s, shown as 00:01:40.
        QTest::newRow("after a pause at 00:01:30")
            << QStringList{at("00:01:30.00")} << at("00:00:10.00") << QStringLiteral("00:01:40");
        QTest::newRow("3590 s before, 10 s now")
            << QStringList{at("00:59:00.00"), at("00:00:50.00")} << at("00:00:10.00")
            << QStringLiteral("01:00:00");
        // Fractions are cut, not rounded: 5 s and 3.99 s show 8 seconds, not 9.
        QTest::newRow("below a minute")
            << QStringList{at("00:00:05.00")} << at("00:00:03.99") << QStringLiteral("00:00:08");
        // 359999 s plus 1 s is 360000 s; the hours grow to three digits instead of wrapping.
        QTest::newRow("over a day of hours")
            << QStringList{at("99:59:59.00")} << at("00:00:01.00") << QStringLiteral("100:00:00");
        QTest::newRow("paused before any time: ffmpeg's own text")
            << QStringList{QStringLiteral("banner\n")} << at("00:00:04.00")
            << QStringLiteral("00:00:04");
        QTest::newRow("fewer than nine characters after time=")
            << QStringList() << QStringLiteral("size=1kB time=00:00:0") << QString();
        QTest::newRow("no time") << QStringList() << QStringLiteral("Press [q] to stop\n")
                                 << QString();
        // The unreadable hours count as 0 and the rest still counts: 5 s + 7 s = 12 s.
        QTest::newRow("not a number counts 0")
            << QStringList{at("00:00:05.00")} << at("xx:00:07.00") << QStringLiteral("00:00:12");
    }

    void labelText()
    {
        QFETCH(QStringList, finishedSegments);
        QFETCH(QString, line);
        QFETCH(QString, label);
        ElapsedTime elapsed;
        for (const QString &segment : finishedSegments) {
            elapsed.update(segment);
            elapsed.segmentEnded();
        }
        QCOMPARE(elapsed.update(line), label);
    }
};

MIRELCAP_TEST_MAIN(TestElapsedTime)
#include "tst_elapsedtime.moc"
