/*
 * Checks when a silence is told and how levels are measured, without a sound device. The first
 * table describes recordings as short timed steps, which are replayed into a SilenceWatch; its
 * notices are turned into text and compared in order. The second table gives sines of known
 * amplitude to a SoundMeter and compares the peak and RMS it reports. Times come from the steps
 * and not from a clock, so a minute of silence takes no time to test.
 */
#include "engine/silencewatch.h"
#include "engine/soundmeter.h"
#include "support/testenvironment.h"

#include <QSignalSpy>
#include <cmath>
#include <vector>

// Test columns are stored in QVariant, which needs the list type declared.
Q_DECLARE_METATYPE(QList<SoundSource>)

namespace
{

// A step of a recording, on its recorded time: "m 1.5" the microphone heard
// at 1.5 s, "s 2" the system sound heard, "q 3" the microphone quiet (below
// the threshold), "c 5" the clock's check, "lost 4" / "back 6" the
// microphone gone from the sound server and back.
using Steps = QStringList;
// What was told, in order: "silent 0", "heard 12.5", "nothing".
using Told = QStringList;

// Microseconds become seconds, so 9500000 reads "heard 9.5". An unexpected kind becomes "other"
// and fails the comparison instead of disappearing.
QString toldText(const RecordingNotice &notice)
{
    switch (notice.kind) {
    case RecordingNotice::Kind::SourceSilent:
        return QStringLiteral("silent %1").arg(double(notice.at_us) / 1e6);
    case RecordingNotice::Kind::SourceHeard:
        return QStringLiteral("heard %1").arg(double(notice.at_us) / 1e6);
    case RecordingNotice::Kind::NothingPlaying:
        return QStringLiteral("nothing");
    default:
        return QStringLiteral("other");
    }
}

// Interleaved stereo frames of a sine of the amplitude (of full scale).
std::vector<qint16> sine(double amplitude, int rate, int frames)
{
    std::vector<qint16> samples;
    for (int i = 0; i < frames; ++i) {
        // Scaling by 32767 keeps an amplitude of 1.0 inside qint16. An amplitude of 0.0011 peaks
        // at 36 steps, so rounding matters for the quietest rows.
        const auto value =
            qint16(std::lround(amplitude * 32767 * std::sin(2 * M_PI * 440 * i / rate)));
        samples.push_back(value);
        samples.push_back(value);
    }
    return samples;
}

} // namespace

// When a chosen source's silence is told, and when it is not.
class TestSilenceWatch : public QObject
{
    Q_OBJECT

private slots:
    void told_data()
    {
        QTest::addColumn<QList<SoundSource>>("sources");
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<Told>("told");
        const QList<SoundSource> mic{SoundSource::Microphone};
        const QList<SoundSource> system{SoundSource::System};
        const QList<SoundSource> both{SoundSource::System, SoundSource::Microphone};

        // The number told is when the silence began, not when it was noticed: noticed at 5 s, it
        // reads "silent 0".
        QTest::newRow("microphone silent from the start: told at 5 s")
            << mic << Steps{"c 4.9", "q 4.95", "c 5"} << Told{"silent 0"};
        QTest::newRow("told once, however long it lasts")
            << mic << Steps{"c 5", "c 40", "c 80"} << Told{"silent 0"};
        QTest::newRow("heard again: its silence is over")
            << mic << Steps{"c 5", "m 9.5", "c 10"} << Told{"silent 0", "heard 9.5"};
        // Once heard, the limit is 30 s from the last sound: 30.9 - 1 = 29.9 is too short, 31 - 1
        // = 30 is enough. The quiet level at 20 s does not restart the count.
        QTest::newRow("heard at the start, then 30 s silent")
            << mic << Steps{"m 1", "c 5", "q 20", "c 30.9", "c 31"} << Told{"silent 1"};
        // Both gaps, 1 to 30.5 s and 30.5 to 60 s, last 29.5 s, just under the limit.
        QTest::newRow("quiet for less than 30 s later: nothing")
            << mic << Steps{"m 1", "c 30", "m 30.5", "c 60"} << Told{};
        QTest::newRow("silent again after being heard again")
            << mic << Steps{"c 5", "m 6", "c 36"} << Told{"silent 0", "heard 6", "silent 6"};
        QTest::newRow("system sound alone, nothing playing: one gentle line")
            << system << Steps{"c 5", "c 40", "c 100"} << Told{"nothing"};
        // The 59.5 s of quiet after the first sound would be told for a microphone; the system
        // sound is left alone once it was heard at the start.
        QTest::newRow("system sound playing at the start: nothing, and not later")
            << system << Steps{"s 0.5", "c 5", "c 60"} << Told{};
        // The microphone's last sound before the check at 60 s is at 40 s, a gap of only 20 s.
        QTest::newRow("both, the microphone heard: nothing for the system sound")
            << both << Steps{"m 0.5", "c 5", "m 40", "c 60"} << Told{};
        QTest::newRow("both silent: the gentle line and the microphone's warning")
            << both << Steps{"c 5"} << Told{"nothing", "silent 0"};
        QTest::newRow("both, only the system sound heard: the microphone told")
            << both << Steps{"s 1", "c 5"} << Told{"silent 0"};
        QTest::newRow("a microphone gone is told as gone, not as silent")
            << mic << Steps{"m 1", "lost 2", "c 40"} << Told{};
        // The return starts a new count but not a new start: at 49 s it has been quiet for 29 s,
        // far over the 5 s limit, and nothing is told until 50 s.
        QTest::newRow("back, it counts from its return")
            << mic << Steps{"m 1", "lost 2", "back 20", "c 49", "c 50"} << Told{"silent 20"};
    }

    void told()
    {
        QFETCH(QList<SoundSource>, sources);
        QFETCH(Steps, steps);
        QFETCH(Told, told);
        SilenceWatch watch;
        watch.start(sources);
        Told said;
        for (const QString &step : steps) {
            const QString kind = step.section(' ', 0, 0);
            const qint64 at_us = qint64(step.section(' ', 1).toDouble() * 1e6);
            QList<RecordingNotice> notices;
            SoundLevel level;
            // Only the "q" level lies below the threshold. The level is filled in for every step,
            // but just the "m", "s" and "q" steps hand it to the watch.
            level.peak_dBFS = kind == "q" ? -61.0 : -20.0;
            level.source = kind == "s" ? SoundSource::System : SoundSource::Microphone;
            if (kind == "c")
                notices = watch.check(at_us);
            else if (kind == "lost")
                watch.sourceLost(SoundSource::Microphone);
            else if (kind == "back")
                watch.sourceBack(SoundSource::Microphone, at_us);
            else
                notices = watch.heard(level, at_us);
            for (const RecordingNotice &notice : notices)
                said << toldText(notice);
        }
        QCOMPARE(said, told);
    }

    void measured_data()
    {
        QTest::addColumn<double>("amplitude");
        QTest::addColumn<double>("peak");
        QTest::addColumn<double>("rms");
        // A sine's RMS is 3.01 dB below its peak.
        QTest::newRow("full scale") << 1.0 << 0.0 << -3.01;
        // 20 * log10(0.25) = -12.04 for the peak, and 3.01 less for the RMS.
        QTest::newRow("a quarter") << 0.25 << -12.04 << -15.05;
        QTest::newRow("just above the threshold") << 0.0011 << -59.2 << -62.2;
        QTest::newRow("just below the threshold") << 0.0009 << -61.1 << -64.1;
        // The logarithm of zero is minus infinity, and the difference of two infinities would fail
        // the tolerance check, so the meter has to report its finite floor.
        QTest::newRow("digital silence")
            << 0.0 << SoundLevel::kSilent_dBFS << SoundLevel::kSilent_dBFS;
    }

    // Fed in uneven pieces, as a pipe hands them over: one level every 50 ms.
    void measured()
    {
        QFETCH(double, amplitude);
        QFETCH(double, peak);
        QFETCH(double, rms);
        SoundMeter meter;
        QSignalSpy levels(&meter, &SoundMeter::measured);
        constexpr int kRate = 48000;
        const std::vector<qint16> samples = sine(amplitude, kRate, kRate / 2);
        // Counts frames, not samples: a frame is two samples, hence the doubled offsets and the
        // halved size below.
        size_t fed = 0;
        for (size_t piece : {size_t(7), size_t(2393), size_t(480), size_t(9000)}) {
            for (; fed + piece <= samples.size() / 2; fed += piece)
                meter.feed(SoundSource::Microphone, samples.data() + fed * 2, piece, kRate);
        }
        meter.feed(SoundSource::Microphone, samples.data() + fed * 2, samples.size() / 2 - fed,
                   kRate);
        // Half a second is 24000 frames and a level covers 2400 of them, which makes exactly ten
        // with nothing left over.
        QCOMPARE(levels.size(), 10);
        for (const QList<QVariant> &arguments : levels) {
            const auto level = arguments.first().value<SoundLevel>();
            QCOMPARE(level.source, SoundSource::Microphone);
            // Sixteen-bit steps move the quietest rows by a tenth.
            QVERIFY2(qAbs(level.peak_dBFS - peak) < 0.2,
                     qPrintable(QString::number(level.peak_dBFS)));
            QVERIFY2(qAbs(level.rms_dBFS - rms) < 0.2, qPrintable(QString::number(level.rms_dBFS)));
            // The rows at -59.2 and -61.1 dBFS lie on either side of the threshold, so both
            // answers are tested close to it.
            QCOMPARE(level.isSilent(), peak < SoundLevel::kQuiet_dBFS);
        }
    }
};

MIRELCAP_TEST_MAIN(TestSilenceWatch)
#include "tst_silencewatch.moc"
