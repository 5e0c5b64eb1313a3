/*
 * Makes real recordings against each sound server the test environment names, and checks the
 * levels and silence notices they report. pactl mutes the microphone and lists streams, while
 * ffmpeg both plays a known sine and measures independently what a source gives. Each row sets
 * PULSE_SERVER before it starts any of these, so that they all talk to the same server, and
 * cleanup() restores it. The recording's levels are collected through its signal and compared with
 * ffmpeg's figure or with the amplitude played.
 */
#include "engine/recording.h"
#include "platform/soundserver.h"
#include "support/recordingdriver.h"
#include "support/soundservers.h"
#include "support/testenvironment.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cmath>
#include <memory>

namespace
{

constexpr int kSlow_ms = RecordingDriver::kSlow_ms;
// A muted microphone is told within this of the start.
constexpr int kWarnedWithin_ms = 6000;
// The player's sine: a quarter of full scale.
constexpr double kPlayedAmplitude = 0.25;

// Blocks until pactl ends. A failed start, a run longer than kSlow_ms and a non-zero exit code all
// give false; said is still filled with whatever was printed.
bool pactl(const QStringList &arguments, QString *said = nullptr)
{
    QProcess run;
    run.start(QStringLiteral("pactl"), arguments);
    const bool ok = run.waitForFinished(kSlow_ms) && run.exitCode() == 0;
    if (said)
        *said = QString::fromUtf8(run.readAllStandardOutput());
    return ok;
}

// The test player: a sine of kPlayedAmplitude into a sink (empty: the
// default output) until destroyed.
struct Player {
    QProcess process;
    explicit Player(const QString &sink = QString())
    {
        // -re paces the generated sine in real time. The volume works out as 0.25 * 8 = 2, which
        // doubles an eighth of full scale to the quarter wanted.
        QStringList arguments{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-re"),
                              QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                              // lavfi's sine is at an eighth of full scale
                              QStringLiteral("sine=frequency=440:sample_rate=48000,volume=%1")
                                  .arg(kPlayedAmplitude * 8),
                              QStringLiteral("-f"), QStringLiteral("pulse"),
                              QStringLiteral("-name"), QStringLiteral("levels test player")};
        if (!sink.isEmpty())
            arguments << QStringLiteral("-device") << sink;
        // ffmpeg takes its output name last, so -device has to be added before it. systemSound()
        // later looks for this name in pactl's list.
        process.start(QStringLiteral("ffmpeg"), arguments << QStringLiteral("levels test player"));
        process.waitForStarted();
    }
    ~Player()
    {
        // The sine has no end of its own, so the process is killed, then waited for so that it is
        // gone before the QProcess is destroyed.
        process.kill();
        process.waitForFinished();
    }
};

// The loudest a plain ffmpeg hears the source over a second, dBFS.
double heardPeak(const QString &source)
{
    QProcess run;
    // astats reports through ffmpeg's log, which goes to standard error, so both channels are read
    // as one.
    run.setProcessChannelMode(QProcess::MergedChannels);
    // Two seconds are captured and atrim drops the first, which keeps the start of the stream out
    // of the peak. Without per-channel figures, the only peak printed is the overall one.
    run.start(QStringLiteral("ffmpeg"),
              {QStringLiteral("-hide_banner"), QStringLiteral("-f"), QStringLiteral("pulse"),
               QStringLiteral("-i"), source, QStringLiteral("-t"), QStringLiteral("2"),
               QStringLiteral("-af"),
               QStringLiteral("atrim=start=1,astats=measure_perchannel=none"), QStringLiteral("-f"),
               QStringLiteral("null"), QStringLiteral("-")});
    run.waitForFinished(kSlow_ms);
    const QRegularExpressionMatch peak = QRegularExpression(QStringLiteral("Peak level dB: (\\S+)"))
                                             .match(QString::fromUtf8(run.readAll()));
    // When ffmpeg fails or prints no peak, the source counts as silent.
    return peak.hasMatch() ? peak.captured(1).toDouble() : SoundLevel::kSilent_dBFS;
}

// Every level a recording reported.
struct Levels {
    QList<SoundLevel> all;
    QList<SoundLevel> of(SoundSource source) const
    {
        QList<SoundLevel> levels;
        for (const SoundLevel &level : all)
            if (level.source == source)
                levels << level;
        return levels;
    }
};

// The kinds are written as text because QCOMPARE can show differing strings when it fails.
QStringList toldKinds(const Recording &recording)
{
    QStringList kinds;
    for (const RecordingNotice &notice : recording.notices())
        kinds << QString::number(int(notice.kind));
    return kinds;
}

} // namespace

// The levels and the silence of the chosen sources, told by a real
// recording on each sound server people run.
class TestSoundLevels : public QObject
{
    Q_OBJECT

    QTemporaryDir output;
    // The PULSE_SERVER the tests were started with. The rows overwrite it for the whole process,
    // so cleanup() puts it back after each one.
    QByteArray m_server;

    // The connection keeps the bare levels pointer, so the Levels must outlive the recording.
    // Callers declare it first, which destroys it last.
    std::unique_ptr<Recording> recording(SoundChoice sound, Levels *levels)
    {
        auto made = std::make_unique<Recording>();
        made->options.region = QRect(0, 0, 160, 120);
        made->options.sound = sound;
        made->options.outputFolder = output.path();
        connect(made.get(), &Recording::levelMeasured, this,
                [levels](const SoundLevel &level) { levels->all << level; });
        return made;
    }

    // The sink whose monitor is the microphone, when it has one.
    static QString microphoneFeed()
    {
        // Asks whichever server PULSE_SERVER names at the moment, so it is called after the row
        // has set it. If pactl prints nothing, the answer is empty.
        QString sinks;
        pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")}, &sinks);
        return sinks.contains(QStringLiteral("microphone_feed")) ? QStringLiteral("microphone_feed")
                                                                 : QString();
    }

private slots:
    void initTestCase()
    {
        m_server = qgetenv("PULSE_SERVER");
        QVERIFY(output.isValid());
    }

    void cleanup() { qputenv("PULSE_SERVER", m_server); }

    void onEveryServer_data()
    {
        QTest::addColumn<QString>("server");
        for (const auto &server : testSoundServers())
            QTest::newRow(qPrintable(server.first)) << server.second;
        // The extra row has an empty address, which the test's first check turns into a failure,
        // so a run without servers does not pass unnoticed.
        if (testSoundServers().isEmpty())
            QTest::newRow("no sound servers named in MIRELCAP_SOUND_SERVERS") << QString();
    }

    // Muted, the microphone is told silent within 6 s; unmuted, its silence
    // is over. Sounding, its level is that of what it is given.
    void onEveryServer()
    {
        QFETCH(QString, server);
        QVERIFY2(!server.isEmpty(), "the sound server did not start");
        qputenv("PULSE_SERVER", server.toUtf8());
        // The microphone of a server without a sine of its own gets the player's.
        std::unique_ptr<Player> feed;
        if (heardPeak(QStringLiteral("microphone")) < SoundLevel::kQuiet_dBFS) {
            QVERIFY2(!microphoneFeed().isEmpty(), "a silent microphone without a feed");
            feed = std::make_unique<Player>(microphoneFeed());
        }
        // Measured again because a feed may have just been started. This is the reference for the
        // recording's level later, and it must be clearly audible before muting can prove
        // anything.
        const double generated = heardPeak(QStringLiteral("microphone"));
        QVERIFY2(generated > -30, qPrintable(QString::number(generated)));

        // Muted before the recording begins, so that the microphone is silent from the first
        // moment and the short limit for the start applies.
        QVERIFY(pactl({QStringLiteral("set-source-mute"), QStringLiteral("microphone"),
                       QStringLiteral("1")}));
        // A failed check returns from the test at once; the guard then unmutes the microphone,
        // which would otherwise stay muted on the server for whatever runs next.
        auto unmute = qScopeGuard([] {
            pactl({QStringLiteral("set-source-mute"), QStringLiteral("microphone"),
                   QStringLiteral("0")});
        });
        Levels levels;
        auto recorded = recording(SoundChoice::Microphone, &levels);
        QElapsedTimer started;
        // Started before begin(), so the time the recording takes to start counts towards the 6 s
        // as well.
        started.start();
        QString error;
        QVERIFY2(RecordingDriver::begin(*recorded, &error), qPrintable(error));
        // Searches all the notices so far, so one that arrived between two polls is still found.
        const auto told = [&](RecordingNotice::Kind kind) {
            for (const RecordingNotice &notice : recorded->notices())
                if (notice.kind == kind && notice.source == SoundSource::Microphone)
                    return true;
            return false;
        };
        // Waits 2 s longer than is allowed, so that a slightly late notice fails the next check,
        // which prints the time it took.
        QTRY_VERIFY_WITH_TIMEOUT(told(RecordingNotice::Kind::SourceSilent),
                                 kWarnedWithin_ms + 2000);
        QVERIFY2(started.elapsed() <= kWarnedWithin_ms,
                 qPrintable(QString::number(started.elapsed())));
        // A muted source still has to deliver levels, only silent ones. This check also guards
        // last(), which must not be called on an empty list.
        QVERIFY(!levels.of(SoundSource::Microphone).isEmpty());
        QVERIFY(levels.of(SoundSource::Microphone).last().isSilent());

        // From here the unmuting is a step of the test whose result is checked, so the guard is
        // released first.
        unmute.dismiss();
        QVERIFY(pactl({QStringLiteral("set-source-mute"), QStringLiteral("microphone"),
                       QStringLiteral("0")}));
        QTRY_VERIFY_WITH_TIMEOUT(told(RecordingNotice::Kind::SourceHeard), kSlow_ms);

        // Its level, once it sounds, is what the server generates.
        levels.all.clear();
        // The list was emptied, so these levels all came after the notice. Only the last ten are
        // compared, which leaves at least ten for the sound to settle after unmuting.
        QTRY_VERIFY_WITH_TIMEOUT(levels.of(SoundSource::Microphone).size() >= 20, kSlow_ms);
        const QList<SoundLevel> sounding = levels.of(SoundSource::Microphone);
        for (const SoundLevel &level : sounding.mid(sounding.size() - 10))
            QVERIFY2(qAbs(level.peak_dBFS - generated) <= 3.0,
                     qPrintable(QStringLiteral("%1 dBFS, generated %2 dBFS")
                                    .arg(level.peak_dBFS)
                                    .arg(generated)));
        QStringList segments;
        QVERIFY(RecordingDriver::stop(*recorded, &segments));
    }

    void systemSound_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("playing");
        for (const auto &server : testSoundServers()) {
            // Nothing first: a server's loopback may hand a new reader the end
            // of what it played before.
            QTest::newRow(qPrintable(server.first + ", nothing playing")) << server.second << false;
            QTest::newRow(qPrintable(server.first + ", the player playing"))
                << server.second << true;
        }
        if (testSoundServers().isEmpty())
            QTest::newRow("no sound servers named in MIRELCAP_SOUND_SERVERS") << QString() << false;
    }

    // What plays shows as the system sound's level; nothing playing is
    // said once, gently, and nothing more.
    void systemSound()
    {
        QFETCH(QString, server);
        QFETCH(bool, playing);
        QVERIFY2(!server.isEmpty(), "the sound server did not start");
        qputenv("PULSE_SERVER", server.toUtf8());
        QVERIFY(SoundServer::loadSystemSoundSource(false));
        QString said;
        std::unique_ptr<Player> player;
        // A stream still listed under the player's name could be heard in this recording, so the
        // quiet row waits until it is gone. A failing pactl counts as not gone yet, and the wait
        // goes on.
        if (playing)
            player = std::make_unique<Player>();
        else // the player of the row before has gone
            QTRY_VERIFY_WITH_TIMEOUT(
                pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")}, &said) &&
                    !said.contains(QStringLiteral("levels test player")),
                kSlow_ms);
        Levels levels;
        auto recorded = recording(SoundChoice::System, &levels);
        QString error;
        QVERIFY2(RecordingDriver::begin(*recorded, &error), qPrintable(error));
        // Microseconds divided by 1000 are milliseconds; a limit of 5 s makes this wait 7000 ms.
        // qWait() keeps the event loop running, so levels and notices can arrive meanwhile.
        QTest::qWait(int(SilenceWatch::kAtStart_us / 1000) + 2000);
        const QList<SoundLevel> system = levels.of(SoundSource::System);
        if (playing) {
            QVERIFY(!system.isEmpty());
            // A quarter of full scale is about -12.04 dBFS, so peaks from roughly -15 to -9 pass.
            const double expected = 20 * std::log10(kPlayedAmplitude);
            QVERIFY2(qAbs(system.last().peak_dBFS - expected) <= 3.0,
                     qPrintable(QString::number(system.last().peak_dBFS)));
            QCOMPARE(toldKinds(*recorded), QStringList());
        } else {
            // With nothing playing there may be no levels at all, so an empty list is accepted
            // here; those that do come must be silent.
            for (const SoundLevel &level : system)
                QVERIFY2(level.isSilent(), qPrintable(QString::number(level.peak_dBFS)));
            // The whole list is compared, so a repeated line or a notice of another kind fails
            // too.
            QCOMPARE(toldKinds(*recorded),
                     QStringList{QString::number(int(RecordingNotice::Kind::NothingPlaying))});
        }
        QStringList segments;
        QVERIFY(RecordingDriver::stop(*recorded, &segments));
    }
};

MIRELCAP_TEST_MAIN(TestSoundLevels)
#include "tst_soundlevels.moc"
