/*
 * Plants .mp4 segments where an unfinished recording would have left them, opens a MainWindow and
 * checks what its start-up question leads to. A MessageDismisser has to exist before the window,
 * because the question comes up while the window is being constructed; it collects the texts asked
 * and answers yes, or no when its cancel flag is set. Accepting must give one joined file named
 * after the take, and declining must leave the segments byte for byte as they were. The cases
 * share one output folder and the application's settings, so init() empties the folder and sets
 * its path again before every row.
 */
#include "../engine/mediaprobe.h"
#include "engine/qglobal.h"
#include "engine/recordingsaver.h"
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
        // init() deletes the whole output folder, so the segment folder has to be made again
        // before the first segment is written.
        const QString folder = SegmentFolder::path(output.path());
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/%1@%2.mp4").arg(take).arg(index);
        return RecordingBar::writeSegment(path, seconds) ? path : QString();
    }

    static bool noticeShown()
    {
        // Matched by class name through the meta-object, so the class itself need not be included.
        // A message that exists but is hidden does not count.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->inherits("VideoMessage") && widget->isVisible())
                return true;
        return false;
    }

private slots:
    void initTestCase()
    {
        QGlobal::init();
        Settings::open(QGlobal::configPath());
        Settings::setValue(SettingsKey::kStart, SettingsKey::kFirst, false);
        Settings::setValue(SettingsKey::kVideo, SettingsKey::kAudioType, 1);
        setRelaunchProgram(QStringLiteral(MIRELCAP_BINARY));
        QVERIFY(SoundServer::loadSystemSoundSource(true));
    }

    void init()
    {
        // This removes the folder itself and not just what is in it, hence the mkpath() after it.
        // The path stays the same for the whole run.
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
        for (int i = 0; i < count; ++i)
            segments << writeSegment(take, i, 2);
        // writeSegment() gives a null string when it fails, so finding one in the list means a
        // segment was not written.
        QVERIFY(!segments.contains(QString()));

        MessageDismisser answerer;
        MainWindow window;
        // Checked without running the event loop first: the question must already have been asked
        // and answered inside the constructor.
        QCOMPARE(answerer.texts.size(), 1);
        QVERIFY2(answerer.texts.first().contains(take + QStringLiteral(".mp4")),
                 qPrintable(answerer.texts.first()));
        // The joined file is inspected only once this message is up, since saving may go on after
        // the constructor has returned.
        QTRY_VERIFY(noticeShown());

        const QString saved = output.filePath(take + QStringLiteral(".mp4"));
        QCOMPARE(RecordingBar::decodeErrors(saved), QString());
        const QStringList boxes = topLevelBoxes(saved);
        // A plain MP4 keeps its index in moov, while moof boxes mark a fragmented one; the joined
        // file must be of the plain kind.
        QVERIFY2(boxes.contains(QStringLiteral("moov")) && !boxes.contains(QStringLiteral("moof")),
                 qPrintable(boxes.join(QLatin1Char(' '))));
        // Three segments of 2 s must span between 5.5 and 6.5 s; with one segment lost the span
        // would be about 4 s and fail.
        QVERIFY2(qAbs(probeMedia(saved).videoSpan_s - 2.0 * count) < 0.5,
                 qPrintable(QString::number(probeMedia(saved).videoSpan_s)));
        // Saved once, not offered again.
        answerer.texts.clear();
        MainWindow again;
        QTest::qWait(300);
        QVERIFY(answerer.texts.isEmpty());
    }

    // A recording that failed (a full disk, a lost sound server) leaves its
    // segments; recordings saved after it must not make it pass for saved.
    void offeredUntilSavedThoughOthersAreSavedAfterIt_data()
    {
        QTest::addColumn<bool>("olderMarker"); // a marker an older version left
        QTest::newRow("fresh folder") << false;
        QTest::newRow("folder with an older version's marker") << true;
    }

    void offeredUntilSavedThoughOthersAreSavedAfterIt()
    {
        QFETCH(bool, olderMarker);
        const QString folder = SegmentFolder::path(output.path());
        const QString saved = QStringLiteral("Tavrix录屏 2026-01-01 01-00-00");
        const QString failed = QStringLiteral("Tavrix录屏 2026-01-02 06-07-08");
        const QString later = QStringLiteral("Tavrix录屏 2026-01-02 06-09-00");
        const QString marker = folder + QLatin1Char('/') + SegmentFolder::markerName();
        if (olderMarker) {
            // Saved by an older version: its segments stay, the marker after them.
            QVERIFY(!writeSegment(saved, 0, 1).isEmpty());
            QFile file(marker);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The marker is dated one second ahead so that it is newer than the segment just
            // written. The 1.1 s wait then makes the failed take's segments newer than the marker:
            // segment at 0 s, marker at 1.0 s, next segments from 1.1 s.
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(1),
                                     QFileDevice::FileModificationTime));
            file.close();
            QTest::qWait(1100);
        }
        QVERIFY(!writeSegment(failed, 0, 1).isEmpty());
        QVERIFY(!writeSegment(failed, 1, 1).isEmpty());
        QTest::qWait(1100); // the later save is seconds later
        const QStringList good{writeSegment(later, 0, 1)};
        QVERIFY(!good.contains(QString()));
        RecordingSaver saver(output.path(), SegmentFolder::finalPath(output.path(), good.first()),
                             good);
        // The spy is connected before start(), so the finishing signal cannot be missed.
        QSignalSpy done(&saver, &RecordingSaver::finished);
        QCOMPARE(saver.start(), RecordingSaver::Outcome::Running);
        QVERIFY(done.wait(RecordingBar::kSlow_ms));
        QCOMPARE(saver.outcome(), RecordingSaver::Outcome::Saved);

        MessageDismisser answerer;
        answerer.cancel = true;
        {
            MainWindow window;
            QTest::qWait(300);
            // Exactly one question, although the folder may also hold the segments of the take
            // saved before the marker.
            QCOMPARE(answerer.texts.size(), 1);
            QVERIFY2(answerer.texts.first().contains(failed + QStringLiteral(".mp4")),
                     qPrintable(answerer.texts.first()));
        }
        // Saved at last: not offered again, nor is what was saved before.
        answerer.cancel = false;
        answerer.texts.clear();
        {
            MainWindow window;
            QCOMPARE(answerer.texts.size(), 1);
            QTRY_VERIFY(noticeShown());
        }
        QVERIFY(QFileInfo::exists(output.filePath(failed + QStringLiteral(".mp4"))));
        // With the joined file gone, silence from the last window shows that a take does not count
        // as unsaved merely because its file is missing.
        QFile::remove(output.filePath(failed + QStringLiteral(".mp4")));
        answerer.texts.clear();
        MainWindow again;
        QTest::qWait(300);
        QVERIFY2(answerer.texts.isEmpty(), qPrintable(answerer.texts.join(QLatin1Char('\n'))));
    }

    void leftAloneWhenTheUserSaysNo()
    {
        const QString take = QStringLiteral("Tavrix录屏 2026-01-02 05-06-07");
        const QStringList segments{writeSegment(take, 0, 1), writeSegment(take, 1, 1)};
        QVERIFY(!segments.contains(QString()));
        QList<QByteArray> before;
        for (const QString &segment : segments) {
            QFile file(segment);
            QVERIFY(file.open(QIODevice::ReadOnly));
            before << file.readAll();
        }

        MessageDismisser answerer;
        answerer.cancel = true;
        {
            MainWindow window;
            QCOMPARE(answerer.texts.size(), 1);
        }
        QVERIFY(!noticeShown());
        // The listing does not descend into subfolders, so the segments, which are .mp4 files too,
        // are not counted here.
        QVERIFY(QDir(output.path()).entryList({QStringLiteral("*.mp4")}, QDir::Files).isEmpty());
        for (int i = 0; i < segments.size(); ++i) {
            QFile file(segments.at(i));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), before.at(i));
        }
        // Still there, so still offered.
        MainWindow again;
        // The list was not cleared, so two means the first question and this one; cancel is still
        // set, so this one is declined as well.
        QCOMPARE(answerer.texts.size(), 2);
    }
};

MIRELCAP_TEST_MAIN(TestUnfinishedRecording)
#include "tst_unfinishedrecording.moc"
