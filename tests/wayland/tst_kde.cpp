#include "e2e/recordersession.h"
#include "platform/soundserver.h"
#include "support/testenvironment.h"
#include "wayland/kdesession.h"
#include "wayland/sessionenvironment.h"

#include <QDir>
#include <QTemporaryDir>

// The built recorder on a KDE Plasma Wayland desktop (KWin headless, KDE's
// portal backend): its hotkeys bound by KWin and pressed there, the share
// dialog answered through KWin's fake input. KWin's virtual output cannot
// be streamed without a GPU, so a monitor share fails there: the recorder
// says so plainly.
class TestKde : public QObject
{
    Q_OBJECT

    using Window = RecorderSession::Window;
    static constexpr int kWindowTimeout_ms = 60000;
    static constexpr uint kF6 = 64;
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
        for (const char *tool : {"xdotool", "gdbus"})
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
};

MIRELCAP_SESSION_TEST_MAIN(TestKde, true, KdeSession)

#include "tst_kde.moc"
