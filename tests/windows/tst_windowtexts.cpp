/*
 * Builds the recorder's windows one at a time and hands them, with the texts expected in Chinese,
 * to WindowTexts::check. An environment variable fixes the language for the whole process, so
 * covering both languages takes two runs. initTestCase prepares the settings file, the
 * translations and the sound source that the later tests rely on. The size label is tested apart
 * from the table, through the string it reports and that string's width.
 */
#include "engine/qglobal.h"
#include "engine/qvideoconfig.h"
#include "engine/settings.h"
#include "platform/soundserver.h"
#include "selection/cdlgbuttonok.h"
#include "selection/selectionoverlay.h"
#include "selection/sizelabel.h"
#include "support/testenvironment.h"
#include "support/windowtexts.h"
#include "uilanguage.h"
#include "windows/audiofilter.h"
#include "windows/cdlgmessage.h"
#include "windows/dlgconcat.h"
#include "windows/mainwindow.h"
#include "windows/screenfloating.h"
#include "windows/videomessage.h"
#include "windows/watermark.h"

#include <QDir>
#include <functional>
#include <memory>

using WindowTexts::Opener;
using WindowTexts::Shown;

// Every window of the recorder, in the language the machine asks for: run
// in an English locale, once as it is and once with config.ini's
// "[general] language=zh" (WINDOW_TEXTS_SETTING=zh). In English no Chinese
// may be left and every text must fit; in Chinese the texts are the
// program's own.
class TestWindowTexts : public QObject
{
    Q_OBJECT

    QTemporaryDir output;
    // A member, not a local of windows_data: the join dialog's opener takes its address and runs
    // after windows_data has returned.
    QVideoConfig config;
    const bool chinese = qEnvironmentVariable("WINDOW_TEXTS_SETTING") == QLatin1String("zh");

    // The language setting as the user types it into the file.
    static bool writeLanguageSetting(const QString &language)
    {
        // The folder is made first because QFile::open does not create missing directories.
        // WriteOnly truncates, so the language becomes the file's only setting. A failed write
        // returns -1 and so gives false; the file is closed on return, before Settings::open reads
        // it.
        QFile file(QGlobal::configPath());
        return QDir().mkpath(QFileInfo(file).path()) && file.open(QIODevice::WriteOnly) &&
               file.write("[general]\nlanguage=" + language.toUtf8() + "\n") > 0;
    }

    // The overlay is a singleton, so the shared pointer gets its own deleter that calls
    // destroyInstance instead of deleting the widget.
    static std::shared_ptr<QWidget> overlayWithButtons()
    {
        SelectionOverlay *overlay = SelectionOverlay::instance();
        overlay->findChild<CDlgButtonOk *>()->show();
        return std::shared_ptr<QWidget>(overlay, [](QWidget *) {
            SelectionOverlay::destroyInstance();
            // Carries out pending deleteLater calls now instead of waiting for the event loop, so
            // they don't spill over into the next row.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
    }

private slots:
    void initTestCase()
    {
        QGlobal::init();
        // Must come before Settings::open, since the language passed to UiLanguage::install is
        // read back through Settings.
        if (chinese)
            QVERIFY(writeLanguageSetting(QStringLiteral("zh")));
        Settings::open(QGlobal::configPath());
        // As the recorder's start does.
        UiLanguage::install(
            QStringLiteral("mirelcap"),
            Settings::stringValue(SettingsKey::kGeneral, SettingsKey::kLanguage, {}));
        Settings::setValue(SettingsKey::kStart, SettingsKey::kFirst, false);
        // Points the output at the temporary folder, which is removed together with the test
        // object.
        Settings::setValue(SettingsKey::kVideo, SettingsKey::kOutputPath, output.path());
        setRelaunchProgram(QStringLiteral(MIRELCAP_BINARY));
        QVERIFY(SoundServer::loadSystemSoundSource(true));
    }

    void cleanupTestCase() { SoundServer::unloadSystemSoundSource(); }

    void windows_data()
    {
        // The column names must match the QFETCH names in windows(). A row stores only the
        // function; the window is built when that function is called.
        QTest::addColumn<Opener>("open");
        QTest::addColumn<Shown>("shownInChinese");
        QTest::newRow("main window")
            << Opener([] { return std::make_shared<MainWindow>(); })
            << Shown{{"MainWindowClass", "Tavrix录屏软件"},
                     {"btn_start", "选取录制区域"},
                     {"btn_openDir", "输出文件夹"},
                     {"label_4", "快捷键"},
                     {"cbox_audio",
                      "仅录制系统声音|仅录制麦克风声音|同时录制系统声音和麦克风|不录制声音"},
                     {"btn_watermark", "设置水印"}};
        QTest::newRow("recording bar")
            << Opener([] { return std::make_shared<ScreenFloating>(); })
            << Shown{{"btn_start", "开始录制"}, {"btn_close", "关闭窗口"}};
        QTest::newRow("message dialog") << Opener([] {
            // Translated inside the opener, so the lookup happens when the dialog is built. The
            // Chinese source text is the lookup key, and translate returns it unchanged when no
            // translation is found.
            return std::make_shared<CDlgMessage>(
                nullptr, 2, QCoreApplication::translate("MainWindow", "正在录像中，确认退出？"));
        })
                                        << Shown{{"CDlgMessage", "警告"},
                                                 {"textEdit", "正在录像中，确认退出？"},
                                                 {"btnOk", "确定"},
                                                 {"btnCancel", "取消"}};
        // Named as a recording names its file.
        QTest::newRow("saved notice")
            << Opener([this] {
                   // The notice is given a full path, while the expected text_filename holds just
                   // the file name.
                   return std::make_shared<VideoMessage>(
                       output.filePath(QCoreApplication::translate("Recording", "Tavrix录屏") +
                                       " 2026-12-14 23-26-22.mp4"));
               })
            << Shown{{"label", "已保存"},
                     {"text_filename", "Tavrix录屏 2026-12-14 23-26-22.mp4"},
                     {"btn_open", "打开"}};
        QTest::newRow("watermark")
            << Opener([] { return std::make_shared<Watermark>(QWaterMark(false), nullptr); })
            << Shown{{"label_version", "水印设置"},
                     {"cbox_fontColor", "黑色|白色|红色|黄色|绿色"},
                     {"btn_pic", "导入图片"}};
        QTest::newRow("join dialog") << Opener([this] {
            return std::make_shared<DlgConcat>(&config, output.filePath("joined.mp4"),
                                               QStringList(), nullptr);
        }) << Shown{{"label", "视频文件处理中，请勿关闭"}};
        QTest::newRow("selection buttons")
            << Opener(overlayWithButtons) << Shown{{"btn_ok", "完成"}, {"btn_cancel", "取消"}};
    }

    void windows()
    {
        QFETCH(Opener, open);
        QFETCH(Shown, shownInChinese);
        WindowTexts::check(open, chinese, shownInChinese);
    }

    // The overlay's size label draws its text itself, in a box of fixed size.
    void selectionSize()
    {
        SizeLabel label(nullptr);
        label.onSizeChange(1920, 1080);
        if (chinese) {
            // The comparison is exact, so the two spaces before the hint count. The width is
            // measured only in the English run.
            QCOMPARE(label.info(), QStringLiteral("1920 x 1080  双击完成"));
            return;
        }
        QVERIFY2(WindowTexts::chinese({label.info()}).isEmpty(), qPrintable(label.info()));
        // Measures the text as one line in the label's own font; a text exactly as wide as the
        // label still passes.
        QVERIFY2(label.fontMetrics().horizontalAdvance(label.info()) <= label.width(),
                 qPrintable(label.info()));
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
MIRELCAP_TEST_MAIN(TestWindowTexts)
#include "tst_windowtexts.moc"
