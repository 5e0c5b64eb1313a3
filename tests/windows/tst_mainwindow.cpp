/*
 * Drives a real MainWindow by keys, combo box changes and direct calls of its recording slots,
 * then checks the stored settings, the files, the saved-file notice and the message texts gathered
 * by answerer. Each test stores its settings first, then calls makeWindow, which waits until the
 * start-up device check is over, and only then changes the sound server or the window. Settings,
 * sound server and output folder are shared by the whole run, so cleanup loads the system sound
 * source again and the tests use different segment names.
 */
#include "engine/qglobal.h"
#include "engine/settings.h"
#include "platform/soundserver.h"
#include "support/processes.h"
#include "support/testenvironment.h"
#include "windows/audiofilter.h"
#include "windows/mainwindow.h"
#include "windows/messagedismisser.h"

#include <QComboBox>
#include <QDesktopWidget>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <memory>

// The main window in this process, on the real display and sound server; its
// private slots are reached through the meta-object, as its signals would.
class TestMainWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir output;
    // Made anew for each test, so texts starts empty and holds the messages in the order they
    // appeared.
    std::unique_ptr<MessageDismisser> answerer;

    // Call it before makeWindow, because the window takes its shown choices from the settings as
    // it is built. audioType is the index of the entry in cbox_audio, 0 to 3.
    static void writeSettings(int audioType)
    {
        Settings::setValue(SettingsKey::kStart, SettingsKey::kFirst, false);
        Settings::setValue(SettingsKey::kVideo, SettingsKey::kAudioType, audioType);
    }

    // Returns null if the window is not exposed or the check does not end within a minute; callers
    // test this with QVERIFY, which cannot be used in a function that returns a value. Waiting for
    // the check matters because it can register the device, which would undo an unload made by the
    // test.
    std::unique_ptr<MainWindow> makeWindow()
    {
        Settings::setValue(SettingsKey::kVideo, SettingsKey::kOutputPath, output.path());
        auto window = std::make_unique<MainWindow>();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        // The start-up check of the system-sound device has ended.
        if (!QTest::qWaitFor([&] { return !window->findChild<AudioFilterCheck *>(); }, 60000))
            return nullptr;
        return window;
    }

    // Finds a widget by object name at any depth. The result is null if the name or the type does
    // not match, and the callers use it unchecked.
    template <typename T> static T *child(const MainWindow &window, const char *name)
    {
        return window.findChild<T *>(QLatin1String(name));
    }

    // An empty segment file in the output folder's TVX_TEMP.
    QString makeSegment(const QString &name)
    {
        // mkpath also succeeds when the folder is already there. An empty return value means the
        // file could not be created.
        QDir().mkpath(output.filePath("TVX_TEMP"));
        const QString segment = output.filePath("TVX_TEMP/" + name);
        QFile file(segment);
        return file.open(QIODevice::WriteOnly) ? segment : QString();
    }

    // The saved-file notice, if one exists.
    static QWidget *notice()
    {
        // The notice is a window of its own and is recognised by its class name. The list includes
        // hidden windows, so a notice that was merely hidden would still be found.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->inherits("VideoMessage"))
                return widget;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        QGlobal::init();
        // The store has to be open before init writes the first value.
        Settings::open(QGlobal::configPath());
        // The start-up check registers a missing device through the recorder.
        setRelaunchProgram(QStringLiteral(MIRELCAP_BINARY));
        // If this fails, Qt Test runs none of the test functions, as they count on a loadable
        // device.
        QVERIFY(SoundServer::loadSystemSoundSource(true));
    }

    void init()
    {
        answerer = std::make_unique<MessageDismisser>();
        // Type 1 needs no system sound device, so by default the window has no reason to warn.
        // Tests that need another type write it again before makeWindow.
        writeSettings(1);
    }

    // Also runs after a failed test, so a device unloaded halfway through is loaded again for the
    // next one.
    void cleanup()
    {
        answerer.reset();
        SoundServer::loadSystemSoundSource(false);
    }

    // The start key begins as F6, with F7 for stop and F8 for pause. A refused key leaves the old
    // text. The rows rely on each new window starting from F6: the F13 row follows the one that
    // chose F12 and still expects F6.
    void hotkeyEditsTakeOnlyFreeFunctionKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a letter") << int(Qt::Key_A) << "F6";
        QTest::newRow("the stop key") << int(Qt::Key_F7) << "F6";
        QTest::newRow("its own key") << int(Qt::Key_F6) << "F6";
        QTest::newRow("a free function key") << int(Qt::Key_F9) << "F9";
        QTest::newRow("F12") << int(Qt::Key_F12) << "F12";
        QTest::newRow("F13 is not offered") << int(Qt::Key_F13) << "F6";
    }

    void hotkeyEditsTakeOnlyFreeFunctionKeys()
    {
        QFETCH(int, key);
        QFETCH(QString, shown);
        auto window = makeWindow();
        QVERIFY(window);
        auto *edit = child<QLineEdit>(*window, "edit_start");
        QTest::keyClick(edit, Qt::Key(key));
        QCOMPARE(edit->text(), shown);
        // The other two edits have to stay as they were, whichever key was typed.
        QCOMPARE(child<QLineEdit>(*window, "edit_stop")->text(), QStringLiteral("F7"));
        QCOMPARE(child<QLineEdit>(*window, "edit_pause")->text(), QStringLiteral("F8"));
    }

    void storedChoicesAreShownWithoutRunningTheirSlots()
    {
        // Both sound sources, but the device has gone: filling the box must
        // not bring up the warning.
        writeSettings(2);
        Settings::setValue(SettingsKey::kVideo, SettingsKey::kVideoFormat, 1);
        auto window = makeWindow();
        QVERIFY(window);
        SoundServer::unloadSystemSoundSource();
        QCOMPARE(child<QComboBox>(*window, "cbox_audio")->currentText(),
                 QStringLiteral("同时录制系统声音和麦克风"));
        QCOMPARE(child<QComboBox>(*window, "cbox_format")->currentText(), QStringLiteral("flv"));
        QCOMPARE(child<QComboBox>(*window, "cbox_quality")->currentText(), QStringLiteral("推荐"));
        // A warning comes up with a delay, so its absence can only be judged after some time in
        // the event loop.
        QTest::qWait(500);
        QVERIFY(answerer->texts.isEmpty());
    }

    // Entries 0 and 2 record system sound and warn while the device is missing; 1 and 3 do not.
    // The warnings therefore count 1 after entry 0, 2 after entries 1 and 2, and stay at 2 from
    // then on. The chosen index is stored even when a warning follows.
    void systemSoundChoicesWarnUntilTheDeviceIsSeen()
    {
        const QString warning = QStringLiteral(
            "声音服务中没有系统声音设备“virtual-audio-capturer”，可能无法录制系统声音！");
        // Started with the device missing: the start-up check asks for it.
        SoundServer::unloadSystemSoundSource();
        auto window = makeWindow();
        QVERIFY(window);
        // The start-up check may have registered the device again, so it is unloaded a second
        // time, and messages from the start are dropped before counting.
        SoundServer::unloadSystemSoundSource();
        answerer->texts.clear();
        auto *audio = child<QComboBox>(*window, "cbox_audio");

        // The box starts at the stored 1. Choosing the current entry again would send no signal,
        // so each step here moves to a different one.
        audio->setCurrentIndex(0);
        QCOMPARE(Settings::intValue(SettingsKey::kVideo, SettingsKey::kAudioType, -1), 0);
        QTRY_COMPARE(answerer->texts, QStringList{warning});
        audio->setCurrentIndex(1);
        audio->setCurrentIndex(2);
        QTRY_COMPARE(answerer->texts, QStringList({warning, warning}));
        QCOMPARE(Settings::intValue(SettingsKey::kVideo, SettingsKey::kAudioType, -1), 2);
        // The fourth choice records no sound and needs no device.
        QCOMPARE(audio->itemText(3), QStringLiteral("不录制声音"));
        audio->setCurrentIndex(3);
        QCOMPARE(answerer->texts.size(), 2);
        QCOMPARE(Settings::intValue(SettingsKey::kVideo, SettingsKey::kAudioType, -1), 3);

        // Seen once (its listing ended), never asked again.
        QVERIFY(SoundServer::loadSystemSoundSource(true));
        audio->setCurrentIndex(0);
        // The device has to stay loaded until the listing process started by this choice has
        // ended, or the listing could miss it.
        QTRY_VERIFY(!listingSoundDevices(QCoreApplication::applicationPid()));
        SoundServer::unloadSystemSoundSource();
        // Would bring a third warning if the earlier sighting were not remembered.
        audio->setCurrentIndex(2);
        QCOMPARE(answerer->texts.size(), 2);
    }

    void oneSegmentIsCopiedAndNoticed()
    {
        auto window = makeWindow();
        QVERIFY(window);
        QDir().mkpath(output.filePath("TVX_TEMP"));
        // A real clip: the segment is copied into an ordinary file by ffmpeg.
        const QString segment = output.filePath("TVX_TEMP/clip@0.mp4");
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-y", "-v", "error", "-f", "lavfi", "-i",
                                "testsrc=size=160x120:rate=15:duration=1", segment});
        QVERIFY(ffmpeg.waitForFinished(60000));
        QCOMPARE(ffmpeg.exitCode(), 0);

        // Window and test live in one thread, so the slot runs to its end before invokeMethod
        // returns and the checks can follow directly.
        QMetaObject::invokeMethod(window.get(), "on_recordDone", Q_ARG(QStringList, {segment}));

        QVERIFY(!QFile::exists(segment));
        QVERIFY(QFile::exists(output.filePath("clip.mp4")));
        QVERIFY(answerer->texts.isEmpty());
        QWidget *message = notice();
        QVERIFY(message);
        QCOMPARE(message->findChild<QLabel *>(QStringLiteral("text_filename"))->text(),
                 QStringLiteral("clip.mp4"));
        // The notice sits 3 pixels below the window's height, aligned at the left. Positions may
        // settle late on a real display, hence the polling.
        QTRY_COMPARE(message->pos(), window->pos() + QPoint(0, window->height() + 3));
        // Centred with integer division: a window 401 wide on a desktop of 1000 starts at 599 / 2
        // = 299, so the expected value has to round the same way.
        const QSize desktop = QApplication::desktop()->size();
        QCOMPARE(window->pos(), QPoint((desktop.width() - window->width()) / 2,
                                       (desktop.height() - window->height()) / 2));

        // A new selection or minimising removes the notice.
        QMetaObject::invokeMethod(window.get(), "on_btn_hide_clicked");
        // Checked without running the event loop, so the notice has to be destroyed within the
        // slot itself.
        QVERIFY(!notice());
    }

    // A folder named take.mp4 blocks the final name. The recording must then survive in TVX_TEMP,
    // and the single message has to give its path so that the user can find it.
    void aSegmentThatCannotBeMovedIsKeptAndReported()
    {
        auto window = makeWindow();
        QVERIFY(window);
        const QString segment = makeSegment("take@0.mp4");
        QVERIFY(!segment.isEmpty());
        // A folder already holds the final name.
        QVERIFY(QDir().mkpath(output.filePath("take.mp4")));

        QMetaObject::invokeMethod(window.get(), "on_recordDone", Q_ARG(QStringList, {segment}));

        QVERIFY(QFile::exists(segment));
        QCOMPARE(answerer->texts.size(), 1);
        QVERIFY(answerer->texts.first().contains(QDir::toNativeSeparators(segment)));
        QVERIFY(!notice());
        // The failure must not leave the window stuck in its recording state.
        QVERIFY(child<QPushButton>(*window, "btn_outputDir")->isEnabled());
    }

    // Its folder was removed after the recording ended: no message names it.
    void aSegmentThatIsGoneIsNotNamed()
    {
        auto window = makeWindow();
        QVERIFY(window);
        const QString segment = output.filePath("TVX_TEMP/gone@0.mp4");
        QVERIFY(!QFile::exists(segment));

        QMetaObject::invokeMethod(window.get(), "on_recordDone", Q_ARG(QStringList, {segment}));

        QCOMPARE(answerer->texts.size(), 1);
        QCOMPARE(answerer->texts.first(), QStringLiteral("视频保存失败，录像文件已不存在。"));
        QVERIFY(!notice());
    }

    // Stopped before a single frame: nothing to save and nothing failed.
    void anEmptyRecordingSavesNothing()
    {
        auto window = makeWindow();
        QVERIFY(window);
        // Moved off centre first, so that the later position check proves the window was centred
        // again.
        window->move(10, 10);
        QMetaObject::invokeMethod(window.get(), "on_recordStart");
        QMetaObject::invokeMethod(window.get(), "on_recordDone", Q_ARG(QStringList, {}));
        const QSize desktop = QApplication::desktop()->size();
        QCOMPARE(window->pos(), QPoint((desktop.width() - window->width()) / 2,
                                       (desktop.height() - window->height()) / 2));
        QVERIFY(child<QPushButton>(*window, "btn_outputDir")->isEnabled());
        QVERIFY(child<QPushButton>(*window, "btn_watermark")->isEnabled());
        QVERIFY(!notice());
        QVERIFY(answerer->texts.isEmpty());
    }

    // kind travels as an int, which Qt Test stores without a registered type, and is cast back in
    // the test. shown lists the expected messages in order: the error itself, then the repair
    // question if the device is what failed.
    void errorsNamingTheDeviceOfferTheRepair_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("registered");
        const QString deviceError =
            QStringLiteral("[pulse] virtual-audio-capturer: No such entity");
        const QString question = QStringLiteral("是否尝试修复？");
        QTest::newRow("device, repaired")
            << deviceError << int(RecordingFailure::Kind::SystemSoundMissing)
            << QStringList{deviceError, question} << true;
        QTest::newRow("another error")
            << QStringLiteral("启动录像程序失败!") << int(RecordingFailure::Kind::DidNotStart)
            << QStringList{QStringLiteral("启动录像程序失败!")} << false;
    }

    void errorsNamingTheDeviceOfferTheRepair()
    {
        QFETCH(QString, error);
        QFETCH(int, kind);
        QFETCH(QStringList, shown);
        QFETCH(bool, registered);
        auto window = makeWindow();
        QVERIFY(window);
        // With the device gone beforehand, finding it at the end proves that the repair registered
        // it.
        SoundServer::unloadSystemSoundSource();
        QMetaObject::invokeMethod(window.get(), "on_recordStart");

        RecordingFailure failure;
        failure.kind = RecordingFailure::Kind(kind);
        failure.detail = error;
        QMetaObject::invokeMethod(window.get(), "on_recordError", Q_ARG(QString, error),
                                  Q_ARG(RecordingFailure, failure));

        QCOMPARE(answerer->texts, shown);
        // The repair runs beside the window: a device not there in a while
        // was not registered.
        const auto offered = [] {
            // Asks the sound server itself and not the program's own helpers. A pactl that fails
            // or times out counts as not offered.
            QProcess pactl;
            pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"),
                                                  QStringLiteral("sources")});
            return pactl.waitForFinished(30000) &&
                   pactl.readAllStandardOutput().contains("virtual-audio-capturer");
        };
        // A repair is polled for up to 30 seconds. Where none is expected, one second gives a
        // wrongly started one the chance to show before the final comparison.
        if (registered)
            QTRY_VERIFY_WITH_TIMEOUT(offered(), 30000);
        else
            QTest::qWait(1000);
        QCOMPARE(offered(), registered);
        QVERIFY(child<QPushButton>(*window, "btn_outputDir")->isEnabled());
        QVERIFY(child<QPushButton>(*window, "btn_watermark")->isEnabled());
    }

    // close returns false if the window refuses the close event, so both checks together show that
    // it went without a question.
    void closingWithoutARecordingNeedsNoAnswer()
    {
        auto window = makeWindow();
        QVERIFY(window);
        QVERIFY(window->close());
        QVERIFY(answerer->texts.isEmpty());
    }
};

MIRELCAP_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
