/*
 * Points PULSE_SERVER at a socket path that does not exist, or sends a stop or pause straight
 * after the start, and checks what is said and what is saved. The window cases change state that
 * belongs to the whole process, the environment variable and the audio type setting, and put it
 * back for the cases that follow. A MessageDismisser is created before the window it watches and
 * collects the texts of the boxes it answers. The cases without a window drive a bar directly and
 * judge it by its signals and segments.
 */
#include "../engine/mediaprobe.h"
#include "engine/segmentfolder.h"
#include "engine/settings.h"
#include "recordingbar.h"
#include "support/testenvironment.h"
#include "windows/audiofilter.h"
#include "windows/mainwindow.h"
#include "windows/messagedismisser.h"

using namespace RecordingBar;

namespace
{

ScreenFloating *currentBar()
{
    // Takes the first match in a list without a promised order, so the answer is only definite
    // while one bar exists. Null means no bar, which callers use as a condition to wait for.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *bar = qobject_cast<ScreenFloating *>(widget))
            return bar;
    return nullptr;
}

QStringList savedVideos(const QString &folder)
{
    // Gives bare names from this folder alone, not its subfolders; callers join them with
    // output.filePath().
    return QDir(folder).entryList({QStringLiteral("*.mp4")}, QDir::Files);
}

} // namespace

// Recording when sound cannot be had, and recordings too short to hold a
// picture: the user gets the picture, a plain word, and no empty pieces.
class TestSoundUnavailable : public QObject
{
    Q_OBJECT

    QTemporaryDir output;

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips every case of the class.
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            QSKIP("needs the test sound server");
        QVERIFY(settleReturningUser(output.path()));
    }

    void noSoundServerOffersThePictureAlone()
    {
        const QByteArray server = qgetenv("PULSE_SERVER");
        MessageDismisser answerer; // says yes to the offer
        MainWindow window;
        // Changed only after the window is built, so its construction still saw the real server.
        qputenv("PULSE_SERVER", "unix:/nonexistent/native");
        // Called by name, which also reaches slots that are not public; on the same thread the
        // slot has run when this returns.
        QMetaObject::invokeMethod(&window, "on_screenSelected",
                                  Q_ARG(QRect, QRect(100, 100, 160, 120)));
        QMetaObject::invokeMethod(&window, "on_hotkey_start");
        // The offer was taken: a recording without sound is under way.
        QTRY_VERIFY_WITH_TIMEOUT(currentBar() && currentBar()->recording().state() ==
                                                     Recording::State::Recording,
                                 kSlow_ms);
        qputenv("PULSE_SERVER", server);
        QCOMPARE(answerer.texts.size(), 2);
        QVERIFY2(answerer.texts.at(0).contains(QStringLiteral("没有声音服务应答")),
                 qPrintable(answerer.texts.at(0)));
        // The order matters: first the reason, then the offer, which the answerer accepts.
        QCOMPARE(answerer.texts.at(1), QStringLiteral("是否不录制声音，只录制画面？"));
        // Long enough for the span check below, which wants more than 1.0 s of picture.
        QTest::qWait(1500);
        QMetaObject::invokeMethod(&window, "on_hotkey_stop");
        // The file appears some time after the stop, so the folder is polled.
        QTRY_COMPARE_WITH_TIMEOUT(savedVideos(output.path()).size(), 1, kSlow_ms);
        const MediaInfo saved = probeMedia(output.filePath(savedVideos(output.path()).first()));
        QVERIFY2(saved.error.isEmpty(), qPrintable(saved.error));
        QCOMPARE(saved.count(QStringLiteral("video")), 1);
        QCOMPARE(saved.count(QStringLiteral("audio")), 0);
        QVERIFY2(saved.videoSpan_s > 1.0, qPrintable(QString::number(saved.videoSpan_s)));
        QTRY_VERIFY(!currentBar());
        // The output folder is shared by the cases, so this one removes what it saved.
        for (const QString &name : savedVideos(output.path()))
            QFile::remove(output.filePath(name));
    }

    void theNoServerWordOnlyForChosenSound_data()
    {
        QTest::addColumn<int>("audioType");
        QTest::addColumn<bool>("told");
        QTest::newRow("system sound") << 0 << true;
        QTest::newRow("microphone") << 1 << true;
        QTest::newRow("both") << 2 << true;
        QTest::newRow("no sound") << 3 << false;
    }

    void theNoServerWordOnlyForChosenSound()
    {
        QFETCH(int, audioType);
        QFETCH(bool, told);
        // Written before the window is built, so that its start-up check finds the row's choice.
        Settings::setValue(SettingsKey::kVideo, SettingsKey::kAudioType, audioType);
        const QByteArray server = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", "unix:/nonexistent/native");
        MessageDismisser answerer;
        {
            MainWindow window;
            // The next wait is also met while no AudioFilterCheck exists yet, so the window has to
            // be up first.
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // Its start-up check of the sound server runs beside the window.
            QTRY_VERIFY_WITH_TIMEOUT(!window.findChild<AudioFilterCheck *>(), kSlow_ms);
        }
        qputenv("PULSE_SERVER", server);
        // Whatever the row chose, the value goes back to 1, the one the other cases start from.
        Settings::setValue(SettingsKey::kVideo, SettingsKey::kAudioType, 1);
        // With audio type 3 the missing server must go unmentioned: zero texts, against one for
        // types 0, 1 and 2.
        QCOMPARE(answerer.texts.size(), told ? 1 : 0);
        if (told)
            QVERIFY2(answerer.texts.first().contains(QStringLiteral("没有声音服务应答")),
                     qPrintable(answerer.texts.first()));
    }

    // Stopped before the first frame: nothing saved, nothing failed, and no
    // piece left behind to be offered at the next start.
    void stoppedAtOnceLeavesNothing()
    {
        MessageDismisser answerer;
        auto bar = make(output.path(), 2);
        // Both spies are attached before the start, so no early signal is missed.
        QSignalSpy done(bar.get(), &ScreenFloating::sig_recordDone);
        QSignalSpy errors(bar.get(), &ScreenFloating::sig_recordError);
        bar->on_btn_start_clicked();
        // Follows the start without a return to the event loop, so no frame can have been handled
        // in between.
        bar->on_btn_stop_clicked();
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, kSlow_ms);
        QVERIFY(errors.isEmpty());
        // The signal's first argument is the list of segments: the recording ends as done, with an
        // empty list, not as an error.
        QCOMPARE(done.first().first().toStringList(), QStringList());
        QCOMPARE(QDir(SegmentFolder::path(output.path()))
                     .entryList({QStringLiteral("Tavrix录屏*")}, QDir::Files),
                 QStringList());
        QVERIFY(SegmentFolder::unfinished(output.path()).isEmpty());
    }

    // A pause pressed before the first frame (a held key's repeats, a double
    // press) makes no piece; the recording goes on.
    void aPauseBeforeTheFirstFrameIsIgnored()
    {
        auto bar = make(output.path(), 1);
        bar->on_btn_start_clicked();
        // Pressed while the state is not yet Recording; the wait below shows that the start still
        // completes.
        bar->togglePause();
        QTRY_COMPARE_WITH_TIMEOUT(bar->recording().state(), Recording::State::Recording, kSlow_ms);
        QStringList segments;
        QVERIFY(RecordingBar::stop(*bar, &segments));
        // One segment shows that the early pause did not split the recording.
        QCOMPARE(segments.size(), 1);
    }
};

MIRELCAP_TEST_MAIN(TestSoundUnavailable)
#include "tst_soundunavailable.moc"
