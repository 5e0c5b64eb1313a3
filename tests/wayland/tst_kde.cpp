#include "../engine/mediaprobe.h"
#include "e2e/recordersession.h"
#include "platform/soundserver.h"
#include "support/testenvironment.h"
#include "wayland/kdesession.h"
#include "wayland/sessionenvironment.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

// The built recorder on a KDE Plasma Wayland desktop (KWin headless, KDE's
// portal backend): its hotkeys bound by KWin and pressed there, the share
// dialog answered through KWin's fake input, a window picked there recorded.
// KWin's virtual output cannot be streamed without a GPU, so a monitor share
// fails there: the recorder says so plainly.
class TestKde : public QObject
{
    Q_OBJECT

    using Window = RecorderSession::Window;
    static constexpr int kWindowTimeout_ms = 60000;
    static constexpr uint kF6 = 64;
    static constexpr uint kF7 = 65;
    // The test window's colour, and its brightness as ffmpeg's grey.
    static constexpr char kColour[] = "#c03080";
    static constexpr int kColourGrey = 100;
    const QString kWindowTitle = "mirelcap-kde-test-window";
    const QString kDialog = "org.freedesktop.impl.portal.desktop.kde";

    QTemporaryDir m_output;

    // A returning user's recorder on the KDE desktop, its main window up.
    bool startRecorder(RecorderSession &recorder)
    {
        RecorderSession::writeConfig(3, 0, m_output.path());
        // The offer of desktop shortcuts was answered at an earlier start.
        RecorderSession::writeConfigValue("hotkey/desktop_shortcuts_offered", true);
        recorder.setEnvironment("XDG_SESSION_TYPE", "wayland");
        recorder.setEnvironment("WAYLAND_DISPLAY", qEnvironmentVariable("WAYLAND_DISPLAY"));
        return recorder.start() &&
               QTest::qWaitFor([&] { return recorder.isShown(Window::Main); }, kWindowTimeout_ms);
    }

    static bool says(const RecorderSession &recorder, const QString &text)
    {
        return QTest::qWaitFor([&] { return recorder.output().contains(text); }, kWindowTimeout_ms);
    }

    // Clicks the middle of a control of the desktop's share dialog, once it
    // shows where it stays: the dialog lays itself out after it is listed.
    bool clickInDialog(const QString &role, const QString &name) const
    {
        QRect control, before;
        const bool shown = QTest::qWaitFor(
            [&] {
                before = control;
                control = KdeSession::control(kDialog, role, name);
                return !control.isEmpty() && control == before;
            },
            kWindowTimeout_ms);
        return shown && KdeSession::click(control.center());
    }

    // An X11 program's window of one colour whose first line keeps changing,
    // as a desktop's windows do.
    std::unique_ptr<QProcess> showTestWindow() const
    {
        auto window = std::make_unique<QProcess>();
        window->start("xterm", {"-bg", kColour, "-fg", "white", "-geometry", "60x20+100+100", "-T",
                                kWindowTitle, "-e", "sh", "-c",
                                "while :; do printf '\\r%s' $(date +%N); sleep 0.05; done"});
        if (!window->waitForStarted(10000) ||
            !QTest::qWaitFor([&] { return !KdeSession::find("xterm").isEmpty(); },
                             kWindowTimeout_ms))
            return nullptr;
        return window;
    }

    // The desktop's share dialog, once it shows.
    QRect shareDialog() const
    {
        QRect dialog;
        const bool shown = QTest::qWaitFor(
            [&] {
                dialog = KdeSession::find(kDialog);
                return !dialog.isEmpty();
            },
            kWindowTimeout_ms);
        return shown ? dialog : QRect();
    }

private slots:
    void initTestCase()
    {
        for (const char *tool : {"xdotool", "gdbus", "xterm"})
            QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(), tool);
        QVERIFY(SoundServer::loadSystemSoundSource(true));
    }

    // KDE binds the keys it is offered with the session and ignores the
    // binding call: the recorder says what KDE holds, and F6 pressed on the
    // desktop (another program's window in front) asks for the screen.
    void keysBoundByKdeAskForTheScreen()
    {
        RecorderSession recorder;
        QVERIFY(startRecorder(recorder));
        QVERIFY2(says(recorder, "Hotkeys: the desktop's global shortcuts service "
                                "(start=F6, stop=F7, pause=F8)"),
                 qPrintable(recorder.output()));
        QVERIFY(KdeSession::pressKeys({kF6}));
        QVERIFY2(!shareDialog().isEmpty(), qPrintable(recorder.output()));
        // The dialog waits for the user: the recorder shows nothing of its own.
        QVERIFY(!recorder.isShown(Window::Overlay));
        QVERIFY(!recorder.isShown(Window::Message));
        QVERIFY(clickInDialog("push button", "Cancel"));
        QVERIFY2(says(recorder, "Screen share failed: ScreenCastPortal::Failure::Cancelled"),
                 qPrintable(recorder.output()));
        QVERIFY(
            QTest::qWaitFor([&] { return recorder.isShown(Window::Message); }, kWindowTimeout_ms));
        recorder.stop();
    }

    // The monitor picked and shared: KWin cannot stream it, and the
    // recorder says why instead of waiting for a picture.
    void aShareThatFailsIsSaid()
    {
        RecorderSession recorder;
        QVERIFY(startRecorder(recorder));
        QVERIFY(says(recorder, "Hotkeys: the desktop's global shortcuts service"));
        QVERIFY(KdeSession::pressKeys({kF6}));
        QVERIFY2(!shareDialog().isEmpty(), qPrintable(recorder.output()));
        // The monitor's card, then Share.
        QVERIFY(clickInDialog("page tab", "Screens"));
        QVERIFY(clickInDialog("label", "New Virtual Output"));
        QVERIFY(clickInDialog("push button", "Share"));
        QVERIFY2(says(recorder, "Screen share failed: ScreenCastPortal::Failure::Refused"),
                 qPrintable(recorder.output()));
        QVERIFY(
            QTest::qWaitFor([&] { return recorder.isShown(Window::Message); }, kWindowTimeout_ms));
        QVERIFY(!recorder.isShown(Window::Overlay));
        QVERIFY(QDir(m_output.path()).entryList({"*.mp4"}, QDir::Files).isEmpty());
        recorder.stop();
    }

    // A window picked in the desktop's dialog is recorded whole, started and
    // stopped by the keys KDE holds for the recorder.
    void aWindowPickedInTheDialogIsRecorded()
    {
        const std::unique_ptr<QProcess> window = showTestWindow();
        QVERIFY(window);
        RecorderSession recorder;
        QVERIFY(startRecorder(recorder));
        QVERIFY(says(recorder, "Hotkeys: the desktop's global shortcuts service"));
        QVERIFY(KdeSession::pressKeys({kF6}));
        QVERIFY2(!shareDialog().isEmpty(), qPrintable(recorder.output()));
        QVERIFY(clickInDialog("page tab", "Windows"));
        QVERIFY(clickInDialog("label", kWindowTitle));
        // A card may take the pick at once; else Share does.
        QTest::qWait(500);
        if (!KdeSession::find(kDialog).isEmpty())
            QVERIFY(clickInDialog("push button", "Share"));
        QVERIFY2(QTest::qWaitFor([&] { return recorder.isShown(Window::Bar); }, kWindowTimeout_ms),
                 qPrintable(recorder.output()));
        QVERIFY(!recorder.isShown(Window::Overlay));
        QVERIFY(KdeSession::pressKeys({kF6}));
        QTest::qWait(3000);
        QVERIFY(KdeSession::pressKeys({kF7}));
        const auto videos = [&] { return QDir(m_output.path()).entryList({"*.mp4"}, QDir::Files); };
        QVERIFY2(QTest::qWaitFor([&] { return !videos().isEmpty(); }, kWindowTimeout_ms),
                 qPrintable(recorder.output()));
        QVERIFY(
            QTest::qWaitFor([&] { return recorder.isShown(Window::Notice); }, kWindowTimeout_ms));

        const QString video = m_output.filePath(videos().constFirst());
        const MediaInfo info = probeMedia(video);
        QVERIFY2(info.error.isEmpty(), qPrintable(info.error));
        // The window itself, not the screen.
        const QRect client = KdeSession::find("xterm");
        const MediaStream picture = info.first("video");
        QVERIFY2(picture.width >= (client.width() & ~1) - 40 && picture.width < 1280,
                 qPrintable(QString::number(picture.width)));
        QVERIFY2(info.duration_s > 2.5, qPrintable(QString::number(info.duration_s)));
        const QByteArray grey = greyFrame(video, 1.5, picture.width, picture.height);
        QVERIFY(!grey.isEmpty());
        const int middle =
            quint8(grey.at((picture.height / 2) * picture.width + picture.width / 2));
        QVERIFY2(qAbs(middle - kColourGrey) <= 12, qPrintable(QString::number(middle)));
        QVERIFY(recorder.output().contains("Picture: desktop portal"));
        recorder.stop();
        window->kill();
        window->waitForFinished(5000);
    }
};

MIRELCAP_SESSION_TEST_MAIN(TestKde, true, KdeSession)

#include "tst_kde.moc"
