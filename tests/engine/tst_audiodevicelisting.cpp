/*
 * Checks how ffmpeg's device listing becomes three answers: whether the listing worked, whether
 * the system-sound device is present and which microphone to take. Fixed texts cover the Windows
 * and Linux formats row by row, without running ffmpeg. The remaining listing tests run against a
 * real sound server and skip themselves when PULSE_SERVER is empty, except the last one, which
 * points that variable at a missing socket to provoke a failure.
 */
#include "engine/audiodevicelisting.h"
#include "platform/soundserver.h"
#include "support/testenvironment.h"

namespace
{

// The camera has a quoted name and an alternative name just as the audio devices do, so it must
// not be mistaken for a microphone.
const QString kVideoSection = QStringLiteral("[dshow @ 0000021c4e6fd1c0] DirectShow video devices "
                                             "(some may be both video and audio devices)\n"
                                             "[dshow @ 0000021c4e6fd1c0]  \"Integrated Camera\"\n"
                                             "[dshow @ 0000021c4e6fd1c0]     Alternative name "
                                             "\"@device_pnp_\\\\?\\usb#vid_04f2&pid_b604\"\n");
const QString kAudioHeader =
    QStringLiteral("[dshow @ 0000021c4e6fd1c0] DirectShow audio devices\n");
const QString kMicrophone = QStringLiteral(
    "[dshow @ 0000021c4e6fd1c0]  \"Microphone (Realtek High Definition Audio)\"\n"
    "[dshow @ 0000021c4e6fd1c0]     Alternative name \"@device_cm_{33D9A762-90C8-11D0-BD43-"
    "00A0C911CE86}\\wave_{5B2D2A8E-2B5B-4E0F-8D41-5E0A6D3C0C11}\"\n");
const QString kSystem = QStringLiteral(
    "[dshow @ 0000021c4e6fd1c0]  \"virtual-audio-capturer\"\n"
    "[dshow @ 0000021c4e6fd1c0]     Alternative name \"@device_sw_{33D9A762-90C8-11D0-BD43-"
    "00A0C911CE86}\\{8E146464-DB61-4309-AFA1-3578E927E935}\"\n");
const QString kEnd = QStringLiteral("dummy: Immediate exit requested\n");

} // namespace

// The two questions asked of ffmpeg's device listing: is the system-sound
// device there, and which microphone to record.
class TestAudioDeviceListing : public QObject
{
    Q_OBJECT

private slots:
    // The expected microphone keeps its double quotes here, unlike in the Linux rows, because the
    // Windows command uses the name in that form.
    void windowsListing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("system");
        QTest::addColumn<QString>("microphone");

        const QString mic = QStringLiteral("\"Microphone (Realtek High Definition Audio)\"");
        QTest::newRow("microphone, then the system device")
            << kVideoSection + kAudioHeader + kMicrophone + kSystem + kEnd << true << true << mic;
        // The device's name anywhere in the text is enough for the system answer, even in an error
        // message. No quoted device follows the header, so the microphone stays empty.
        QTest::newRow("system device only in an error message")
            << kAudioHeader + QStringLiteral("Could not find audio only device with name "
                                             "[virtual-audio-capturer] among source devices\n")
            << true << true << QString();
        // With 130 blanks between the quoted name and its alternative name, the two are not to be
        // taken as one device, so no microphone is expected.
        const QString padding(130, QLatin1Char(' '));
        QTest::newRow("alternative name too far away")
            << kAudioHeader + QStringLiteral("  \"Far Microphone\"\n") + padding +
                   QStringLiteral("Alternative name \"x\"\n")
            << true << false << QString();
        // A listing without usable devices still counts as answered; of these rows only the empty
        // text does not.
        QTest::newRow("no audio section") << kVideoSection + kEnd << true << false << QString();
        QTest::newRow("an audio section without devices")
            << kVideoSection + kAudioHeader + kEnd << true << false << QString();
        // On Windows the first audio device is taken as the microphone even when it is the system
        // device. The Linux rows expect the system device to be passed over.
        QTest::newRow("system device listed first is taken")
            << kAudioHeader + kSystem + kMicrophone << true << true
            << QStringLiteral("\"virtual-audio-capturer\"");
        QTest::newRow("ffmpeg gave nothing") << QString() << false << false << QString();
    }

    void windowsListing()
    {
        QFETCH(QString, text);
        QFETCH(bool, answered);
        QFETCH(bool, system);
        QFETCH(QString, microphone);
        const AudioDeviceListing listing(text, CaptureProfile::Windows);
        QCOMPARE(listing.answered(), answered);
        QCOMPARE(listing.hasSystemSound(), system);
        QCOMPARE(listing.microphone(), microphone);
    }

    // The command is only compared as text, so the test needs no ffmpeg.exe.
    void windowsCommand()
    {
        QCOMPARE(AudioDeviceListing::command(CaptureProfile::Windows).printable(),
                 QStringLiteral("ffmpeg.exe -list_devices true -f dshow -i dummy"));
    }

    // In this format a source's name stands before its bracketed description, and an asterisk
    // marks the default source.
    void linuxListing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("system");
        QTest::addColumn<QString>("microphone");

        const QString head = QStringLiteral("Auto-detected sources for pulse:\n");
        QTest::newRow("monitor, microphone, system device")
            << head + QStringLiteral("  speakers.monitor [Monitor of Speakers] (none)\n"
                                     "* microphone [Sine source at 440 Hz] (none)\n"
                                     "  virtual-audio-capturer [virtual-audio-capturer] (none)\n")
            << true << true << QStringLiteral("microphone");
        // Neither coming first nor being the default makes the system device a microphone. The
        // monitor is passed over as well, which leaves the third source.
        QTest::newRow("system device first and default")
            << head + QStringLiteral("* virtual-audio-capturer [virtual-audio-capturer] (none)\n"
                                     "  alsa_output.pci-0000_00_1f.3.analog-stereo.monitor [Monitor"
                                     " of Built-in Audio] (none)\n"
                                     "  alsa_input.pci-0000_00_1f.3.analog-stereo [Built-in Audio"
                                     " Analog Stereo] (none)\n")
            << true << true << QStringLiteral("alsa_input.pci-0000_00_1f.3.analog-stereo");
        // A monitor plays back what a sink outputs, so it is no microphone even when it is the
        // only source and the default.
        QTest::newRow("only monitors")
            << head + QStringLiteral("* speakers.monitor [Monitor of Speakers] (none)\n") << true
            << false << QString();
        // Only the source's own name identifies the system device. The same words in a description
        // leave the system answer false, and the source can still be the microphone.
        QTest::newRow("system device named only in a description")
            << head + QStringLiteral("  mic [virtual-audio-capturer] (none)\n") << true << false
            << QStringLiteral("mic");
        // The heading appears even when the server cannot be reached, so it alone does not prove
        // an answer.
        QTest::newRow("no sound server")
            << head + QStringLiteral("Cannot list sources: Generic error in an external library\n")
            << false << false << QString();
        QTest::newRow("ffmpeg gave nothing") << QString() << false << false << QString();
    }

    void linuxListing()
    {
        QFETCH(QString, text);
        QFETCH(bool, answered);
        QFETCH(bool, system);
        QFETCH(QString, microphone);
        const AudioDeviceListing listing(text);
        QCOMPARE(listing.answered(), answered);
        QCOMPARE(listing.hasSystemSound(), system);
        QCOMPARE(listing.microphone(), microphone);
    }

    void realListingSeesTheSystemDeviceComeAndGo()
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("needs the test sound server");
        // Clears any copy of the device first, since one left over would spoil the first listing.
        QVERIFY(SoundServer::unloadSystemSoundSource());
        AudioDeviceListing listing = AudioDeviceListing::run();
        QVERIFY2(listing.answered(), qPrintable(listing.text()));
        QVERIFY2(!listing.hasSystemSound(), qPrintable(listing.text()));
        QCOMPARE(listing.microphone(), QStringLiteral("microphone"));
        // A listing is a snapshot, so a new one is run after each change. The microphone must stay
        // the same when the system device appears.
        QVERIFY(SoundServer::loadSystemSoundSource(false));
        listing = AudioDeviceListing::run();
        QVERIFY2(listing.hasSystemSound(), qPrintable(listing.text()));
        QCOMPARE(listing.microphone(), QStringLiteral("microphone"));
        // Leaves the server without the device for the tests that follow, and the next listing
        // confirms it.
        SoundServer::unloadSystemSoundSource();
        QVERIFY(!AudioDeviceListing::run().hasSystemSound());
    }

    // The bar lists when it opens; the start click may come at once or long
    // after the listing has ended, and never waits on the GUI thread.
    void listingAheadIsTakenWheneverTheClickComes_data()
    {
        QTest::addColumn<int>("clickAfter_ms");
        // At 0 ms the click is likely to come while ffmpeg is still running; 2000 ms gives the
        // listing time to end first.
        QTest::newRow("at once") << 0;
        QTest::newRow("after the listing ended") << 2000;
    }

    void listingAheadIsTakenWheneverTheClickComes()
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("needs the test sound server");
        QFETCH(int, clickAfter_ms);
        AudioDeviceListingAhead ahead;
        // qWait keeps the event loop running, so the listing can finish in the background before
        // anyone asks for it.
        QTest::qWait(clickAfter_ms);
        QList<AudioDeviceListing> listed;
        ahead.whenListed([&](const AudioDeviceListing &listing) { listed << listing; });
        // The callback may arrive later through the event loop, which this check keeps running for
        // up to 30 s.
        QTRY_COMPARE_WITH_TIMEOUT(listed.size(), 1, 30000);
        QVERIFY2(listed.first().answered(), qPrintable(listed.first().text()));
        QCOMPARE(listed.first().microphone(), QStringLiteral("microphone"));
        // A fresh listing serves a second ask at once.
        ahead.whenListed([&](const AudioDeviceListing &listing) { listed << listing; });
        // No event loop runs between the ask and this check, so the callback has to be called
        // inside whenListed() itself.
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed.last().microphone(), QStringLiteral("microphone"));
    }

    void realListingWithoutSoundServer()
    {
        // The variable is put back before the checks, because a failing check returns from the
        // test at once. An unset variable comes back as an empty one, which the skip conditions
        // above treat alike.
        const QByteArray server = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
        const AudioDeviceListing listing = AudioDeviceListing::run();
        qputenv("PULSE_SERVER", server);
        QVERIFY2(!listing.answered(), qPrintable(listing.text()));
        QVERIFY(!listing.hasSystemSound());
        QVERIFY(listing.microphone().isEmpty());
    }
};

MIRELCAP_TEST_MAIN(TestAudioDeviceListing)
#include "tst_audiodevicelisting.moc"
