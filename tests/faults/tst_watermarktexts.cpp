/*
 * Passes each text through QWaterMark and CaptureCommand and expects a real ffmpeg run to accept
 * the result. The texts are chosen edge cases and sixteen random mixtures from a fixed seed. Each
 * case first checks that the filter argument holds the quoted text, then records with the same
 * settings, so a pass cannot come from a command that dropped the text.
 */
#include "engine/capturecommand.h"
#include "engine/qwatermark.h"
#include "recordingbar.h"
#include "support/testenvironment.h"

#include <QRandomGenerator>

namespace
{

// Pieces that have broken filter graphs somewhere: every quoting level's
// special characters, drawtext's expansions, line breaks, wide characters.
const char *const kPieces[] = {"'",  "\"", ":", "%",  "\\", "\n",  "\r\n", "😀", "水印",
                               " ",  ";",  ",", "[",  "]",  "=",   "{",    "}", "%{pts}",
                               "%{", "$",  "`", "\t", "a",  "\\'", "''",   "@", "#"};

// Draws pieces with repetition and joins them, so neighbours can form new sequences: "%" followed
// by "{" reads as "%{". The count is of pieces, not characters, as some pieces are longer than
// one.
QString awkwardText(QRandomGenerator &random, int pieces)
{
    QString text;
    for (int i = 0; i < pieces; ++i)
        text += QString::fromUtf8(kPieces[random.bounded(int(std::size(kPieces)))]);
    return text;
}

} // namespace

// Any text a user types as a watermark records: the command builder's
// quoting against the real ffmpeg, on a generated test picture.
class TestWatermarkTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // ffmpeg reads "font.otf" from its working folder, the recorder's.
        QVERIFY(QDir::setCurrent(QFileInfo(QStringLiteral(MIRELCAP_BINARY)).path()));
        // Checked here so that a missing font fails once, instead of failing every text.
        QVERIFY(QFile::exists(QStringLiteral("font.otf")));
    }

    void everyTextRecords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("blanks only") << QStringLiteral("   ");
        // Unquoted, this backslash would escape whatever follows the text in the filter.
        QTest::newRow("a lone backslash at the end") << QStringLiteral("end\\");
        QTest::newRow("a lone quote") << QStringLiteral("'");
        QTest::newRow("expansion markers") << QStringLiteral("%{localtime} %{pts:hms} %%");
        QTest::newRow("filter graph labels") << QStringLiteral("[in] [grid] [out]");
        // 500 wide characters and 214 times 7 others make 1998, a long argument that still holds
        // quotes and backslashes.
        QTest::newRow("2000 characters")
            << QStringLiteral("长").repeated(500) + QStringLiteral("a'b:c%\\").repeated(214);
        // The fixed seed gives the same texts on every run, so a failing "generated" row can be
        // repeated. Each has 1 to 40 pieces.
        QRandomGenerator random(20261213);
        for (int i = 0; i < 16; ++i)
            QTest::newRow(qPrintable(QStringLiteral("generated %1").arg(i)))
                << awkwardText(random, 1 + random.bounded(40));
    }

    void everyTextRecords()
    {
        QFETCH(QString, text);
        QWaterMark mark(false);
        mark.setMarkType(MarkKind(2));
        mark.setTextMark(text);
        CaptureCommand capture;
        // Without sound the case needs no sound server.
        capture.sound = SoundChoice::None;
        capture.region = QRect(0, 0, 160, 120);
        capture.watermark = &mark;
        QTemporaryDir output;
        const QStringList arguments = capture.pictureCommand(QStringLiteral("mark.mp4")).arguments;
        // If "-vf" were absent, indexOf() would give -1 and this would take argument 0, which then
        // fails the check below.
        const QString filter = arguments.value(arguments.indexOf(QStringLiteral("-vf")) + 1);
        QVERIFY2(filter.contains(QStringLiteral("text=") + CaptureCommand::drawtextQuoted(text)),
                 qPrintable(QStringLiteral("the picture run changed the text: ") + filter));
        QString said;
        // The run's message is kept in said, so that a failure shows it.
        QVERIFY2(RecordingBar::recordTestPicture(
                     capture, output.filePath(QStringLiteral("mark.mp4")), &said),
                 qPrintable(said));
    }
};

MIRELCAP_TEST_MAIN(TestWatermarkTexts)
#include "tst_watermarktexts.moc"
