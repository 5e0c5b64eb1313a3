/*
 * Checks how commands are named and printed, then runs ffmpeg itself through
 * FFmpegProcess::runAndWait() and searches its text for patterns. The first two tests start no
 * process. A run that returns no text fails its pattern, and the text received is printed with the
 * failure.
 */
#include "engine/ffmpegprocess.h"
#include "support/testenvironment.h"

#include <QRegularExpression>

// The markers of the real ffmpeg that the recorder relies on.
class TestFFmpegTool : public QObject
{
    Q_OBJECT

private slots:
    void foundOnThePathWhenNoneIsBesideTheRecorder()
    {
        QCOMPARE(FFmpegCommand::ffmpegProgram(), QStringLiteral("ffmpeg"));
    }

    void printableFormQuotesOnlyWhereNeeded()
    {
        const FFmpegCommand command{
            QStringLiteral("ffmpeg"),
            {QStringLiteral("-y"), QStringLiteral("a b"), QStringLiteral("say \"hi\""), QString()}};
        // The plain "-y" stays bare, the space in "a b" calls for quotes, inner quotes get a
        // backslash, and the empty argument becomes "" so that it stays visible.
        QCOMPARE(command.printable(), QStringLiteral("ffmpeg -y \"a b\" \"say \\\"hi\\\"\" \"\""));
    }

    void bannerEndsWithPostproc()
    {
        const QString text =
            FFmpegProcess::runAndWait(FFmpegCommand::ffmpeg({QStringLiteral("-version")}));
        // Without the multiline option "^" matches only at the start of the text, so "\n" is
        // offered as well to find the name at the start of any line.
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("(^|\\n)libpostproc\\s"))),
                 qPrintable(text));
    }

    void progressReportsTime()
    {
        // The lavfi input generates one second of picture, 10 frames, and the null output discards
        // it, so the test needs no media files.
        const QString text = FFmpegProcess::runAndWait(FFmpegCommand::ffmpeg(
            {QStringLiteral("-hide_banner"), QStringLiteral("-f"), QStringLiteral("lavfi"),
             QStringLiteral("-i"), QStringLiteral("testsrc=duration=1:size=160x120:rate=10"),
             QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")}));
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral(" time=\\d\\d:\\d\\d:\\d\\d"))),
                 qPrintable(text));
    }

    void pulseSourcesAreListedOneALine()
    {
        // An unset and an empty variable both skip the test instead of failing it.
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("needs the test sound server");
        const QString text = FFmpegProcess::runAndWait(FFmpegCommand::ffmpeg(
            {QStringLiteral("-hide_banner"), QStringLiteral("-sources"), QStringLiteral("pulse")}));
        // "  microphone [Microphone]" or "* name [...]" for the default.
        QVERIFY2(text.contains(
                     QRegularExpression(QStringLiteral("\\n\\s*\\*?\\s*microphone \\[[^\\]]*\\]"))),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("speakers.monitor")), qPrintable(text));
    }
};

MIRELCAP_TEST_MAIN(TestFFmpegTool)
#include "tst_ffmpegtool.moc"
