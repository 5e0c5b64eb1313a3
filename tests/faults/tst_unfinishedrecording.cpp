/*
 * Puts segment files into the segment folder, builds a MainWindow and checks what it does with
 * them. The question is asked while the window is being constructed, so the MessageDismisser and
 * its answer must be ready before that. init() empties the output folder before each case, since
 * segments left by one would be offered in the next. A second window stands for the next start of
 * the program and shows whether the offer is repeated.
 */
#include "../engine/mediaprobe.h"
#include "engine/qglobal.h"
#include "engine/segmentfolder.h"
#include "engine/settings.h"
#include "platform/soundserver.h"
#include "recordingbar.h"
#include "support/testenvironment.h"
#include "windows/audiofilter.h"
#include "windows/mainwindow.h"
#include "windows/messagedismisser.h"

#include <memory>

// A start-up with segments of a recording that never finished: the user is
// asked, and either gets one ordinary file or keeps every segment as it was.
class TestUnfinishedRecording : public QObject
{
    Q_OBJECT

    QTemporaryDir output;

    // A segment as the recorder writes it; empty when ffmpeg failed.
    QString writeSegment(const QString &take, int index, int seconds)
    {
        const QString folder = SegmentFolder::path(output.path());
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/%1@%2.mp4").arg(take).arg(index);
        // A failure becomes an empty string in the caller's list, which the cases look for before
        // they build a window.
        return RecordingBar::writeSegment(path, seconds) ? path : QString();
    }

    static bool noticeShown()
    {
        // The class is matched by name, so its header is not needed; a notice that exists but is
        // hidden does not count.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->inherits("VideoMessage") && widget->isVisible())
                return true;
        return false;
    }

private slots:
    void initTestCase()
    {
        QGlobal::init();
        // The settings are opened before the first value is written, and the output path is left
        // to init().
        Settings::open(QGlobal::configPath());
        Settings::setValue(SettingsKey::kStart, SettingsKey::kFirst, false);
        Settings::setValue(SettingsKey::kVideo, SettingsKey::kAudioType, 1);
        setRelaunchProgram(QStringLiteral(MIRELCAP_BINARY));
        QVERIFY(SoundServer::loadSystemSoundSource(true));
    }

    void init()
    {
        // This deletes the temporary folder itself, so the same path has to be made again.
        QDir(output.path()).removeRecursively();
        QVERIFY(QDir().mkpath(output.path()));
        Settings::setValue(SettingsKey::kVideo, SettingsKey::kOutputPath, output.path());
    }

    void savedWhenTheUserSaysSo_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("one segment") << 1;
        QTest::newRow("three segments") << 3;
    }

    void savedWhenTheUserSaysSo()
    {
        QFETCH(int, count);
        const QString take = QStringLiteral("Tavrix录屏 2026-01-02 03-04-05");
        QStringList segments;
        // Each segment lasts 2 s, which the length check below multiplies by the count.
        for (int i = 0; i < count; ++i)
            segments << writeSegment(take, i, 2);
        QVERIFY(!segments.contains(QString()));

        MessageDismisser answerer;
        MainWindow window;
        // Compared without waiting: the question must have been asked and answered inside the
        // constructor.
        QCOMPARE(answerer.texts.size(), 1);
        // The question names the finished file, the take without "@" and index.
        QVERIFY2(answerer.texts.first().contains(take + QStringLiteral(".mp4")),
                 qPrintable(answerer.texts.first()));
        // Saving may go on after the constructor returns; the notice marks its end, so the file is
        // examined only after this.
        QTRY_VERIFY(noticeShown());

        const QString saved = output.filePath(take + QStringLiteral(".mp4"));
        QCOMPARE(RecordingBar::decodeErrors(saved), QString());
        // A fragmented MP4 carries moof boxes. One moov and no moof shows that the result is an
        // ordinary file and not a segment under a new name.
        const QStringList boxes = topLevelBoxes(saved);
        QVERIFY2(boxes.contains(QStringLiteral("moov")) && !boxes.contains(QStringLiteral("moof")),
                 qPrintable(boxes.join(QLatin1Char(' '))));
        // Three segments should give 6.0 s; losing one would give about 4.0 s, far outside the 0.5
        // s allowed.
        QVERIFY2(qAbs(probeMedia(saved).videoSpan_s - 2.0 * count) < 0.5,
                 qPrintable(QString::number(probeMedia(saved).videoSpan_s)));
        // Saved once, not offered again.
        answerer.texts.clear();
        MainWindow again;
        // Gives a late question time to appear before its absence is checked.
        QTest::qWait(300);
        QVERIFY(answerer.texts.isEmpty());
    }

    void leftAloneWhenTheUserSaysNo()
    {
        const QString take = QStringLiteral("Tavrix录屏 2026-01-02 05-06-07");
        const QStringList segments{writeSegment(take, 0, 1), writeSegment(take, 1, 1)};
        QVERIFY(!segments.contains(QString()));
        // The full contents are kept, so that even a rewrite of equal length would be noticed.
        QList<QByteArray> before;
        for (const QString &segment : segments) {
            QFile file(segment);
            QVERIFY(file.open(QIODevice::ReadOnly));
            before << file.readAll();
        }

        MessageDismisser answerer;
        // Set before the window exists, because the constructor already asks.
        answerer.cancel = true;
        {
            // The inner scope ends this window, as closing the program would, before the files are
            // compared.
            MainWindow window;
            QCOMPARE(answerer.texts.size(), 1);
        }
        QVERIFY(!noticeShown());
        QVERIFY(QDir(output.path()).entryList({QStringLiteral("*.mp4")}, QDir::Files).isEmpty());
        for (int i = 0; i < segments.size(); ++i) {
            QFile file(segments.at(i));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), before.at(i));
        }
        // Still there, so still offered.
        MainWindow again;
        // The answerer keeps its texts across both windows: one question from the first and one
        // from the second.
        QCOMPARE(answerer.texts.size(), 2);
    }
};

MIRELCAP_TEST_MAIN(TestUnfinishedRecording)
#include "tst_unfinishedrecording.moc"
