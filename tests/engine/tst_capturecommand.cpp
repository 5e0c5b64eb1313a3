/*
 * Checks the ffmpeg commands built from a CaptureCommand's settings. For Windows, build() gives a
 * single command for sound, picture and watermark, which is compared as one whole line; for Linux,
 * the picture and each sound source get separate commands, whose arguments are compared without
 * running them. The last test runs ffmpeg and compares pixels to prove that watermark text
 * survives its quoting. It names font.otf without a folder, so initTestCase() has to change the
 * working folder first.
 */
#include "engine/capturecommand.h"
#include "engine/qwatermark.h"
#include "support/testenvironment.h"

namespace
{

// The blank, the Chinese characters and the @ make this a demanding path: it goes in bare and has
// to come out in double quotes, otherwise unchanged.
const QString kOutput =
    QStringLiteral("C:/Users/u/Videos/TVX_TEMP/Tavrix录屏 2026-01-02 03-04-05@0.mp4");
const QString kQuotedOutput = QLatin1Char('"') + kOutput + QLatin1Char('"');
// The picture options for the whole desktop at quality 1. These pieces start with a blank so that
// rows can join them in command order.
const QString kVideo = QStringLiteral(
    " -f gdigrab -draw_mouse 1 -i desktop -framerate 29.97 -r 29.97 -b:v 2000k -c:v libx264"
    " -preset ultrafast -pix_fmt yuv420p");
// The sound options at quality 1, expected only when the command has a sound input.
const QString kSound = QStringLiteral(" -ar 44100 -ab 128k -c:a aac");

// One frame of a drawtext filter over a grey picture, as raw RGB bytes.
QByteArray drawnFrame(const QString &drawtext)
{
    // The output name "-" sends the frame to standard output, with one byte per pixel in the gray
    // format.
    const FFmpegCommand command = FFmpegCommand::ffmpeg(
        {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("color=c=gray:size=480x120:duration=0.1"), QStringLiteral("-vf"), drawtext,
         QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
         QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("gray"),
         QStringLiteral("-")});
    QProcess process;
    process.start(command.program, command.arguments);
    // Only a failed start or a timeout is caught here. The exit code is not looked at, so a filter
    // that ffmpeg rejects shows up as missing bytes, which the caller notices by size or
    // comparison.
    if (!process.waitForFinished(60000))
        return QByteArray();
    return process.readAllStandardOutput();
}

} // namespace

// The command of one segment: the Windows profile as the exact Windows text,
// the Linux profile as the argument list that runs.
class TestCaptureCommand : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // ffmpeg reads "font.otf" from its working folder, as beside the recorder.
        QVERIFY(QDir::setCurrent(QFileInfo(QStringLiteral(MIRELCAP_BINARY)).path()));
        // A missing font is reported here by itself, not as puzzling pixel differences later.
        QVERIFY(QFile::exists(QStringLiteral("font.otf")));
    }

    // Audio type 0 is the system sound, 1 the microphone and 2 both. Each row spells out the whole
    // middle of the command, so a changed order of options fails as well as a changed value.
    void windowsProfile_data()
    {
        QTest::addColumn<int>("audioType");
        QTest::addColumn<QString>("micName");
        QTest::addColumn<int>("quality");
        QTest::addColumn<QRect>("region");
        QTest::addColumn<QString>("middle"); // between "ffmpeg.exe -y" and the output file

        const QString system = QStringLiteral(" -f dshow -i audio=virtual-audio-capturer");
        const QString mic = QStringLiteral("\"Microphone (Realtek High Definition Audio)\"");
        const QString micInput = QStringLiteral(" -f dshow -i audio=") + mic;
        // The mix ends with its first input, which is the system sound because that input is put
        // before the microphone.
        const QString mix =
            QStringLiteral(" -filter_complex amix=inputs=2:duration=first:dropout_transition=2");

        // A null region means the whole desktop, so no offset or size options appear.
        QTest::newRow("whole desktop, system sound")
            << 0 << QString() << 1 << QRect() << system + kVideo + kSound;
        QTest::newRow("microphone") << 1 << mic << 1 << QRect() << micInput + kVideo + kSound;
        QTest::newRow("microphone without spaces")
            << 1 << QStringLiteral("\"Mic\"") << 1 << QRect()
            << QStringLiteral(" -f dshow -i audio=\"Mic\"") + kVideo + kSound;
        // Without a usable sound input the sound options must vanish too, not just the input.
        QTest::newRow("no microphone: no sound") << 1 << QString() << 1 << QRect() << kVideo;
        // A lone quote character is too short to be a device name and counts as no microphone.
        QTest::newRow("one-character microphone: no sound")
            << 1 << QStringLiteral("\"") << 1 << QRect() << kVideo;
        QTest::newRow("both") << 2 << mic << 1 << QRect()
                              << system + micInput + mix + kVideo + kSound;
        // With one source left, the mix filter has to go as well, since amix=inputs=2 would wait
        // for a second input that is not there.
        QTest::newRow("both without microphone")
            << 2 << QString() << 1 << QRect() << system + kVideo + kSound;
        // A type outside the known ones records no sound, even though a microphone is named.
        QTest::newRow("unknown audio type") << 5 << mic << 1 << QRect() << kVideo;
        // The size 1001x601 is cut to 1000x600, because yuv420p video in libx264 needs an even
        // width and height. The offsets stay as given.
        QTest::newRow("odd region")
            << 0 << QString() << 1 << QRect(10, 20, 1001, 601)
            << system +
                   QStringLiteral(" -f gdigrab -offset_x 10 -offset_y 20 -video_size 1000x600"
                                  " -draw_mouse 1 -i desktop -framerate 29.97 -r 29.97 -b:v 2000k"
                                  " -c:v libx264 -preset ultrafast -pix_fmt yuv420p") +
                   kSound;
        // A region without width falls back to the whole desktop, and its offsets are dropped with
        // it.
        QTest::newRow("empty region")
            << 0 << QString() << 1 << QRect(10, 20, 0, 600) << system + kVideo + kSound;
        // Quality 0 lowers the frame rate, both bit rates and the sampling rate together.
        QTest::newRow("low quality")
            << 0 << QString() << 0 << QRect()
            << system + QStringLiteral(" -f gdigrab -draw_mouse 1 -i desktop -framerate 15 -r 15"
                                       " -b:v 1000k -c:v libx264 -preset ultrafast -pix_fmt yuv420p"
                                       " -ar 24000 -ab 32k -c:a aac");
        // Quality 2 keeps the frame rate of quality 1 and raises the bit rates, from 2000k to
        // 3000k for video and from 128k to 256k for sound.
        QTest::newRow("high quality")
            << 0 << QString() << 2 << QRect()
            << system +
                   QStringLiteral(" -f gdigrab -draw_mouse 1 -i desktop -framerate 29.97 -r 29.97"
                                  " -b:v 3000k -c:v libx264 -preset ultrafast -pix_fmt yuv420p"
                                  " -ar 48000 -ab 256k -c:a aac");
        // A quality outside the known ones gives the options of quality 1.
        QTest::newRow("unknown quality")
            << 0 << QString() << -1 << QRect() << system + kVideo + kSound;
    }

    void windowsProfile()
    {
        QFETCH(int, audioType);
        QFETCH(QString, micName);
        QFETCH(int, quality);
        QFETCH(QRect, region);
        QFETCH(QString, middle);
        CaptureCommand command(CaptureProfile::Windows);
        // The row's numbers are converted unchecked, so values such as 5 and -1 reach the command
        // as they are.
        command.sound = SoundChoice(audioType);
        command.micName = micName;
        command.quality = Quality(quality);
        command.region = region;
        QCOMPARE(CaptureCommand::windowsCommandLine(command.build(kOutput)),
                 QStringLiteral("ffmpeg.exe -y") + middle + QLatin1Char(' ') + kQuotedOutput);
    }

    // Type 1 is a picture and 2 a text. Positions 0 to 3 are top right, top left, bottom right and
    // bottom left, with a margin of 128 at the sides and 72 above or below.
    void windowsWatermark_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("colour");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("option"); // after the sound options, before the output

        // The bottom edge is measured from the text's own height: in a picture 1080 high, a text
        // 40 high starts at 1080 - 40 - 72 = 968.
        QTest::newRow("text, bottom left, red")
            << 2 << 3 << 2 << 36 << QStringLiteral("abc")
            << QStringLiteral(" -vf \"drawtext=fontfile='font.otf':text='abc':x=128:y=(h-text_h)-72"
                              ":fontsize=36:fontcolor=red@0.5 \"");
        QTest::newRow("text with blanks, top right, white")
            << 2 << 0 << 1 << 20 << QStringLiteral("Hello World 你好")
            << QStringLiteral(" -vf \"drawtext=fontfile='font.otf':text='Hello World 你好'"
                              ":x=(w-text_w)-128:y=72:fontsize=20:fontcolor=white@0.5 \"");
        // An unknown position drops x and y, and an unknown colour drops fontcolor, while the
        // colons around them stay. This row pins that exact text.
        QTest::newRow("text, unknown position and colour")
            << 2 << 9 << 9 << 12 << QStringLiteral("abc")
            << QStringLiteral(" -vf \"drawtext=fontfile='font.otf':text='abc'::fontsize=12: \"");
        QTest::newRow("picture, top left")
            << 1 << 1 << 0 << 0 << QString()
            << QStringLiteral(
                   " -vf \"movie=water.png [watermark]; [in][watermark] overlay=128:72 [out]\"");
        // The overlay filter has its own names for the sizes, main_w and overlay_w, where drawtext
        // uses w and text_w.
        QTest::newRow("picture, bottom right")
            << 1 << 2 << 0 << 0 << QString()
            << QStringLiteral(" -vf \"movie=water.png [watermark]; [in][watermark]"
                              " overlay=main_w-overlay_w-128:main_h-overlay_h-72 [out]\"");
        QTest::newRow("picture, unknown position")
            << 1 << 7 << 0 << 0 << QString()
            << QStringLiteral(
                   " -vf \"movie=water.png [watermark]; [in][watermark] overlay= [out]\"");
        // Without a known type the option is left out entirely, although text, position and colour
        // are set.
        QTest::newRow("none") << 0 << 1 << 1 << 36 << QStringLiteral("abc") << QString();
        QTest::newRow("unknown type") << 3 << 1 << 1 << 36 << QStringLiteral("abc") << QString();
    }

    void windowsWatermark()
    {
        QFETCH(int, type);
        QFETCH(int, position);
        QFETCH(int, colour);
        QFETCH(int, size);
        QFETCH(QString, text);
        QFETCH(QString, option);
        QWaterMark mark(false);
        mark.setMarkType(MarkKind(type));
        mark.setTextMark(text);
        // Both kinds of mark get the same position, so the row's type alone decides which setting
        // counts.
        mark.setTextMarkPos(position);
        mark.setImageMarkPos(position);
        mark.setTextMarkColor(colour);
        mark.setTextMarkFontSize(size);
        CaptureCommand command(CaptureProfile::Windows);
        command.sound = SoundChoice(0);
        // The command is given only the mark's address, so the mark has to outlive the build()
        // call below.
        command.watermark = &mark;
        QCOMPARE(CaptureCommand::windowsCommandLine(command.build(kOutput)),
                 QStringLiteral("ffmpeg.exe -y -f dshow -i audio=virtual-audio-capturer") + kVideo +
                     kSound + option + QLatin1Char(' ') + kQuotedOutput);
    }

    void linuxProfile_data()
    {
        QTest::addColumn<int>("audioType");
        QTest::addColumn<QString>("micName");
        QTest::addColumn<QRect>("region");
        QTest::addColumn<QStringList>("sounds");  // the device of each sound run
        QTest::addColumn<QStringList>("picture"); // the picture run's input

        // The recorder's own frames of the area, whatever the area.
        const QStringList screen{"-probesize", "32",    "-analyzeduration", "0", "-f", "nut",
                                 "-i",         "pipe:3"};
        // The blanks, the semicolon and the "-i" would break the command apart if the name passed
        // through a shell or were split at blanks.
        const QString mic = QStringLiteral("my mic; -i x");
        QTest::newRow("system") << 0 << QString() << QRect()
                                << QStringList{"virtual-audio-capturer"} << screen;
        QTest::newRow("microphone stays one argument")
            << 1 << mic << QRect() << QStringList{mic} << screen;
        // No microphone means no sound run at all, not a run with an empty device name.
        QTest::newRow("microphone, none found")
            << 1 << QString() << QRect() << QStringList() << screen;
        // The system sound comes before the microphone, and the comparison checks that order.
        QTest::newRow("both") << 2 << mic << QRect() << QStringList{"virtual-audio-capturer", mic}
                              << screen;
        // The region leaves the picture's input unchanged, and type 3 gives no sound run despite
        // the named microphone.
        QTest::newRow("no sound, region")
            << 3 << mic << QRect(10, 20, 1001, 601) << QStringList() << screen;
    }

    // The picture and each sound source are runs of their own.
    void linuxProfile()
    {
        QFETCH(int, audioType);
        QFETCH(QString, micName);
        QFETCH(QRect, region);
        QFETCH(QStringList, sounds);
        QFETCH(QStringList, picture);
        CaptureCommand command;
        command.sound = SoundChoice(audioType);
        command.micName = micName;
        command.region = region;
        // The blank in the path needs no quotes, because the arguments are passed on as a list.
        const FFmpegCommand built = command.pictureCommand(QStringLiteral("/tmp/a b.mp4"));
        QCOMPARE(built.program, FFmpegCommand::ffmpegProgram());
        QCOMPARE(built.arguments.first(), QStringLiteral("-y"));
        // The input options must follow "-y" directly; ffmpeg applies options to the next file
        // named, so they have to stand before it.
        QCOMPARE(built.arguments.mid(1, picture.size()), picture);
        // Sound is recorded by runs of its own, so the picture run must not open a sound device.
        QVERIFY(!built.arguments.contains(QStringLiteral("pulse")));
        QCOMPARE(built.arguments.last(), QStringLiteral("/tmp/a b.mp4"));

        QStringList devices;
        // Collects the devices in the order of soundSources(), so a missing, extra or swapped run
        // fails the last comparison.
        for (SoundSource source : command.soundSources()) {
            const QStringList run =
                command.soundCommand(source, QStringLiteral("/tmp/s.mka")).arguments;
            QCOMPARE(run.mid(0, 5), (QStringList{"-y", "-f", "pulse", "-fragment_size", "1920"}));
            QCOMPARE(run.at(5), QStringLiteral("-i"));
            devices << run.at(6);
            QCOMPARE(run.last(), QStringLiteral("/tmp/s.mka"));
        }
        QCOMPARE(devices, sounds);
    }

    // The text is unwrapped up to three times: by the filter graph, by the option parser and by
    // drawtext's own expansion. Each special character needs escapes for the stages that would
    // otherwise act on it. The C++ literals double every backslash once more.
    void drawtextQuoting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("ordinary") << QStringLiteral("abc") << QStringLiteral("'abc'");
        QTest::newRow("blanks inside") << QStringLiteral("a b") << QStringLiteral("'a b'");
        // The real text is '10\:30'. The graph removes the quotes, and the backslash keeps the
        // option parser from ending the value at the colon.
        QTest::newRow("colon") << QStringLiteral("10:30") << QStringLiteral("'10\\:30'");
        // The option parser turns the two real backslashes into one, which then stops the
        // expansion from reading the percent sign as the start of a %{...} sequence.
        QTest::newRow("percent") << QStringLiteral("100%") << QStringLiteral("'100\\\\%'");
        // One backslash becomes four: the option parser halves them to two, and the expansion
        // halves those to one.
        QTest::newRow("backslash") << QStringLiteral("a\\b") << QStringLiteral("'a\\\\\\\\b'");
        // Nothing can be escaped inside single quotes in the graph, so the quotes are closed after
        // it\, an escaped quote is added and they are opened again. The option parser then
        // receives it\'s and yields it's.
        QTest::newRow("quote") << QStringLiteral("it's") << QStringLiteral("'it\\'\\''s'");
        // A line break becomes a blank, which keeps the mark on one line.
        QTest::newRow("line break") << QStringLiteral("a\nb") << QStringLiteral("'a b'");
        // Unescaped blanks at the ends of an option value are trimmed, so the outer ones get a
        // backslash. The blank inside "a b" above needs none.
        QTest::newRow("outer blanks") << QStringLiteral(" a ") << QStringLiteral("'\\ a\\ '");
    }

    void drawtextQuoting()
    {
        QFETCH(QString, text);
        QFETCH(QString, quoted);
        QCOMPARE(CaptureCommand::drawtextQuoted(text), quoted);
    }

    // ffmpeg itself shows the quoted text exactly as a text file holding it.
    void drawtextShowsTextLiterally_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ordinary") << QStringLiteral("abc");
        // Left unescaped, %{pts} would be replaced by the frame's time, so this row also proves
        // that expansion is held off.
        QTest::newRow("every special") << QStringLiteral("it's 10:30, 100% \\ \"q\" [a];b %{pts}");
        QTest::newRow("Chinese") << QStringLiteral("水印：测试");
        QTest::newRow("outer blanks") << QStringLiteral("  x  ");
    }

    void drawtextShowsTextLiterally()
    {
        QFETCH(QString, text);
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write(text.toUtf8());
        // Closing writes the text out so that ffmpeg can read it. The file itself stays until the
        // object is destroyed.
        file.close();
        // Both drawings share place, size and colour, so a difference in pixels can only come from
        // the text.
        const QString common = QStringLiteral(":x=10:y=10:fontsize=30:fontcolor=white");
        // The reference reads the text from a file with expansion off, so the text itself passes
        // through none of the quoting under test.
        const QByteArray expected =
            drawnFrame(QStringLiteral("drawtext=fontfile='font.otf':expansion=none:textfile='%1'%2")
                           .arg(file.fileName(), common));
        // A full frame is 480 * 120 = 57600 bytes. Without this check, two failed runs would
        // compare as equal because both are empty.
        QCOMPARE(expected.size(), 480 * 120);
        const QByteArray drawn = drawnFrame(QStringLiteral("drawtext=fontfile='font.otf':text=") +
                                            CaptureCommand::drawtextQuoted(text) + common);
        QVERIFY2(drawn == expected, qPrintable(QString::fromLatin1(drawn.left(300))));
    }
};

MIRELCAP_TEST_MAIN(TestCaptureCommand)
#include "tst_capturecommand.moc"
