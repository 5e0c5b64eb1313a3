/*
 * Writes damaged contents into config.ini, opens the main window on them and checks what it shows,
 * then encodes a few generated frames with the watermark those settings give. Each data row is one
 * kind of damage, written as raw bytes while the settings store is closed. The store is reopened
 * before the window is built, so window and watermark both read the damaged file.
 */
#include "engine/capturecommand.h"
#include "engine/qglobal.h"
#include "engine/qvideoconfig.h"
#include "engine/settings.h"
#include "platform/soundserver.h"
#include "recordingbar.h"
#include "support/testenvironment.h"
#include "windows/audiofilter.h"
#include "windows/mainwindow.h"
#include "windows/messagedismisser.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRandomGenerator>

// A damaged or hand-edited config.ini: the window still opens, every choice
// shows one of its entries, and what a recording would use is usable.
class TestBrokenConfig : public QObject
{
    Q_OBJECT

    QTemporaryDir work;

private slots:
    void initTestCase()
    {
        QGlobal::init();
        setRelaunchProgram(QStringLiteral(MIRELCAP_BINARY));
        QVERIFY(SoundServer::loadSystemSoundSource(true));
        // ffmpeg finds the watermark's font and picture by relative name, so the working folder
        // has to be the recorder's.
        QVERIFY(QDir::setCurrent(QFileInfo(QStringLiteral(MIRELCAP_BINARY)).path()));
    }

    void cleanupTestCase() { Settings::close(); }

    void windowOpensWithFallbacks_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QByteArray junk(4096, '\0');
        // The fixed seed gives the same 4096 bytes on every run, so a failing row can be repeated.
        // The bound is exclusive: bytes run from 0 to 255.
        QRandomGenerator random(7);
        for (char &byte : junk)
            byte = char(random.bounded(256));
        const QByteArray returning = "[start]\nfirst=false\n";
        QTest::newRow("binary junk") << junk;
        QTest::newRow("junk after a good start") << returning + junk;
        // Values around the limits of 32 bits: 2147483648 is one above the largest int and
        // -2147483649 one below the smallest, while 4294967298 is 2^32 + 2 and would pass for mark
        // type 2 if it were cut to 32 bits.
        QTest::newRow("huge numbers")
            << returning + "[video]\naudio_type=99999999999999999999\nvideo_quality=2147483648\n"
                           "video_format=-2147483649\n[mark]\nmark_type=4294967298\n"
                           "text_mark_pos=99999999999\ntext_mark_font_size=2147483647\n";
        // Mark type 2 with a text makes the bad position, colour and size matter to the drawn
        // mark.
        QTest::newRow("negative numbers")
            << returning + "[video]\naudio_type=-1\nvideo_quality=-5\nvideo_format=-3\n"
                           "[mark]\nmark_type=2\ntext_mark=x\ntext_mark_pos=-1\n"
                           "text_mark_color=-2\ntext_mark_font_size=-40\n";
        QTest::newRow("indexes just out of range")
            << returning + "[video]\naudio_type=4\nvideo_quality=3\nvideo_format=2\n"
                           "[mark]\nmark_type=2\ntext_mark=x\ntext_mark_pos=4\n"
                           "text_mark_color=5\nimage_mark_pos=4\n";
        QTest::newRow("words for numbers")
            << returning + "[video]\naudio_type=two\nvideo_quality=\nvideo_format=mp4\n"
                           "[mark]\nmark_type=2\ntext_mark=x\ntext_mark_font_size=big\n";
        // An existing file at that path means no folder can be made there.
        QTest::newRow("output path is a file")
            << returning +
                   "[video]\noutput_path=" + QFile::encodeName(QStringLiteral(MIRELCAP_BINARY)) +
                   "\n";
        QTest::newRow("empty output path") << returning + "[video]\noutput_path=\n";
    }

    void windowOpensWithFallbacks()
    {
        QFETCH(QByteArray, contents);
        // The store must not hold the file while it is replaced. On the first row nothing has been
        // opened yet, so close has to accept that.
        Settings::close();
        QFile config(QGlobal::configPath());
        QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write(contents);
        config.close();
        Settings::open(QGlobal::configPath());

        // Set up before the window, so that it is there for a message raised while the window is
        // built.
        MessageDismisser answerer;
        auto window = std::make_unique<MainWindow>();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        for (const char *name : {"cbox_audio", "cbox_quality", "cbox_format"}) {
            // A QComboBox given an index it lacks goes to -1 and shows blank.
            const auto *box = window->findChild<QComboBox *>(QLatin1String(name));
            QVERIFY2(box->currentIndex() >= 0 && box->currentIndex() < box->count(), name);
        }
        const QString folder =
            window->findChild<QLineEdit *>(QStringLiteral("edit_outputDir"))->text();
        // A folder that does not exist yet passes, since isFile is false for a missing path.
        QVERIFY2(!folder.isEmpty() && !QFileInfo(folder).isFile(), qPrintable(folder));

        // What a recording would draw runs in ffmpeg.
        const QVideoConfig options;
        CaptureCommand capture;
        capture.sound = SoundChoice::None;
        capture.region = QRect(0, 0, 160, 120);
        // The capture keeps only a pointer, so options has to outlive it.
        capture.watermark = &options.waterMark();
        QString said;
        QVERIFY2(RecordingBar::recordTestPicture(
                     capture, work.filePath(QStringLiteral("config.mp4")), &said),
                 qPrintable(said));
    }
};

MIRELCAP_TEST_MAIN(TestBrokenConfig)
#include "tst_brokenconfig.moc"
