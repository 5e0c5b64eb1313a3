#include "../engine/mediaprobe.h"
#include "e2e/recordersession.h"
#include "platform/soundserver.h"
#include "support/testenvironment.h"
#include "wayland/gnomesession.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

// The built recorder on a GNOME Wayland desktop: the screen comes through the
// desktop portal, asked once; a Wayland window's pixels are recorded.
class TestWayland : public QObject
{
    Q_OBJECT

    using Window = RecorderSession::Window;
    static constexpr int kWindowTimeout_ms = 60000;
    static constexpr uint kEscape = 0xff1b;
    // The Wayland window's colour, and its brightness as ffmpeg's grey.
    static constexpr char kColour[] = "c03080";
    static constexpr int kColourGrey = 100;

    static QStringList videos(const QString &folder)
    {
        return QDir(folder).entryList({"*.mp4"}, QDir::Files);
    }

    static QString storedToken()
    {
        return QSettings(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                             "/Mirelcap/config.ini",
                         QSettings::IniFormat)
            .value("screencast/restore_token")
            .toString();
    }

    // A returning user's recorder on the Wayland desktop, its main window up.
    bool startRecorder(RecorderSession &recorder, const QString &token)
    {
        RecorderSession::writeConfig(3, 0, m_output.path());
        RecorderSession::writeConfigValue("screencast/restore_token", token);
        // The offer of desktop shortcuts was answered at an earlier start.
        RecorderSession::writeConfigValue("hotkey/desktop_shortcuts_offered", true);
        recorder.setEnvironment("XDG_SESSION_TYPE", "wayland");
        recorder.setEnvironment("WAYLAND_DISPLAY", qEnvironmentVariable("WAYLAND_DISPLAY"));
        return recorder.start() &&
               QTest::qWaitFor([&] { return recorder.isShown(Window::Main); }, kWindowTimeout_ms);
    }

    // The overlay of such a recorder whose monitor grant is kept (its token
    // in *token), brought up by F6.
    bool openOverlay(RecorderSession &recorder, QString *token)
    {
        *token = GnomeSession::grantScreen();
        if (token->isEmpty() || !startRecorder(recorder, *token))
            return false;
        RecorderSession::key("F6");
        return QTest::qWaitFor([&] { return recorder.isShown(Window::Overlay); },
                               kWindowTimeout_ms);
    }

    // Esc until the desktop's dialog (slow to draw without a GPU) has taken
    // it and the recorder says what came of it.
    bool cancelDialog(const RecorderSession &recorder)
    {
        return QTest::qWaitFor(
            [&] {
                m_session.pressKey(kEscape);
                return QTest::qWaitFor([&] { return recorder.isShown(Window::Message); }, 2000);
            },
            kWindowTimeout_ms);
    }

    GnomeSession m_session;
    QTemporaryDir m_output;

private slots:
    void initTestCase()
    {
        for (const char *tool : {"xdotool", "ffprobe", "gdbus", "foot"})
            QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(), tool);
        // A returning user's sound server has the system-sound device.
        QVERIFY(SoundServer::loadSystemSoundSource(true));
        QVERIFY(m_session.showWaylandWindow(kColour));
        QTest::qWait(1000);
    }

    void cleanup()
    {
        for (const QString &video : videos(m_output.path()))
            QFile::remove(m_output.filePath(video));
    }

    // With a kept grant no dialog comes: the overlay freezes the shared
    // monitor and the area is recorded from the desktop's own stream.
    void recordsTheSharedScreen_data()
    {
        QTest::addColumn<QRect>("area");
        // Dragged to the last pixel: the pointer stops there.
        QTest::newRow("the whole monitor") << QRect(0, 0, 1279, 719);
        QTest::newRow("an area over a Wayland window") << QRect(400, 300, 640, 320);
    }

    void recordsTheSharedScreen()
    {
        QFETCH(QRect, area);
        QString token;
        RecorderSession recorder;
        QVERIFY2(openOverlay(recorder, &token), qPrintable(recorder.output()));
        RecorderSession::drag(area.topLeft(), area.bottomRight() + QPoint(1, 1));
        RecorderSession::click(area.center(), 2);
        QVERIFY(QTest::qWaitFor([&] { return recorder.isShown(Window::Bar); }, kWindowTimeout_ms));
        RecorderSession::key("F6");
        QTest::qWait(3000);
        RecorderSession::key("F7");
        QVERIFY2(QTest::qWaitFor([&] { return !videos(m_output.path()).isEmpty(); },
                                 kWindowTimeout_ms),
                 qPrintable(recorder.output()));
        QVERIFY(QTest::qWaitFor([&] { return recorder.isShown(Window::Notice); },
                                kWindowTimeout_ms));

        const QString video = m_output.filePath(videos(m_output.path()).constFirst());
        const MediaInfo info = probeMedia(video);
        QVERIFY2(info.error.isEmpty(), qPrintable(info.error));
        QCOMPARE(info.first("video").width, area.width() & ~1);
        QCOMPARE(info.first("video").height, area.height() & ~1);
        QVERIFY2(info.duration_s > 2.5, qPrintable(QString::number(info.duration_s)));
        // The Wayland window's own colour, not the black an X server shows.
        const QSize size(area.width() & ~1, area.height() & ~1);
        const QByteArray grey = greyFrame(video, 1.5, size.width(), size.height());
        QVERIFY(!grey.isEmpty());
        const int middle = quint8(grey.at((size.height() / 2) * size.width() + size.width() / 2));
        QVERIFY2(qAbs(middle - kColourGrey) <= 12, qPrintable(QString::number(middle)));
        QVERIFY(recorder.output().contains("Picture: desktop portal"));
        QCOMPARE(storedToken(), token);
        recorder.stop();
    }

    // GNOME offers no global-shortcuts portal: the recorder is driven from
    // the command line (what the desktop's own shortcuts run).
    void commandLineDrivesTheRecording()
    {
        const QString token = GnomeSession::grantScreen();
        QVERIFY(!token.isEmpty());
        RecorderSession recorder;
        QVERIFY(startRecorder(recorder, token));
        QCOMPARE(recorder.command({"--start"}), 0);
        const QRect area(200, 200, 400, 240);
        QVERIFY2(recorder.selectArea(area), qPrintable(recorder.output()));
        QVERIFY(QTest::qWaitFor([&] { return recorder.isShown(Window::Bar); }, kWindowTimeout_ms));
        for (const char *option : {"--start", "--pause", "--pause", "--stop"}) {
            QTest::qWait(1500);
            QString errors;
            QVERIFY2(recorder.command({option}, &errors) == 0, qPrintable(errors));
        }
        QVERIFY2(QTest::qWaitFor([&] { return !videos(m_output.path()).isEmpty(); },
                                 kWindowTimeout_ms),
                 qPrintable(recorder.output()));
        const MediaInfo info = probeMedia(m_output.filePath(videos(m_output.path()).constFirst()));
        QVERIFY2(info.error.isEmpty(), qPrintable(info.error));
        QCOMPARE(info.first("video").width, area.width());
        // Two stretches of about 1.5 s, the pause between them left out.
        QVERIFY2(info.duration_s > 2.5 && info.duration_s < 4.5,
                 qPrintable(QString::number(info.duration_s)));
        recorder.stop();
    }

    // The desktop's share dialog comes when there is no grant or the one
    // kept is refused; cancelling it records nothing and forgets the token.
    void dialogCancelled_data()
    {
        QTest::addColumn<bool>("refusedToken");
        QTest::newRow("no grant yet") << false;
        QTest::newRow("a grant the desktop refuses") << true;
    }

    void dialogCancelled()
    {
        QFETCH(bool, refusedToken);
        RecorderSession recorder;
        QVERIFY(startRecorder(recorder, refusedToken
                                            ? QUuid::createUuid().toString(QUuid::WithoutBraces)
                                            : QString()));
        RecorderSession::key("F6");
        // The dialog waits for the user: no overlay, no message.
        QTest::qWait(3000);
        QVERIFY(!recorder.isShown(Window::Overlay));
        QVERIFY(!recorder.isShown(Window::Message));
        QVERIFY2(cancelDialog(recorder), qPrintable(recorder.output()));
        QVERIFY(QTest::qWaitFor([&] { return recorder.output().contains("Cancelled"); }, 5000));
        QVERIFY(!recorder.isShown(Window::Overlay));
        QVERIFY(videos(m_output.path()).isEmpty());
        QVERIFY(storedToken().isEmpty());
        recorder.stop();
    }

    // A click without a drag over the shared monitor asks the desktop's own
    // window picker (the X server would find only X11 programs' windows);
    // cancelled, it records nothing and the monitor's grant stays.
    void windowPickedInTheDesktopsDialog()
    {
        QString token;
        RecorderSession recorder;
        QVERIFY2(openOverlay(recorder, &token), qPrintable(recorder.output()));
        RecorderSession::click(QPoint(640, 360));
        QVERIFY(QTest::qWaitFor([&] { return !recorder.isShown(Window::Overlay); },
                                kWindowTimeout_ms));
        QVERIFY2(cancelDialog(recorder), qPrintable(recorder.output()));
        QVERIFY2(QTest::qWaitFor([&] { return recorder.output().contains("Cancelled"); }, 5000),
                 qPrintable(recorder.output()));
        QVERIFY(!recorder.isShown(Window::Bar));
        QVERIFY(videos(m_output.path()).isEmpty());
        QCOMPARE(storedToken(), token);
        recorder.stop();
    }

    // Without the portal the recorder says what it can record and goes on
    // through the X server.
    void noPortal()
    {
        QTemporaryDir bus;
        RecorderSession recorder;
        recorder.setEnvironment("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + bus.filePath("none"));
        QVERIFY(startRecorder(recorder, QString()));
        RecorderSession::key("F6");
        QVERIFY(QTest::qWaitFor([&] { return recorder.isShown(Window::Message); },
                                kWindowTimeout_ms));
        // Xwayland lends no picture of its root window to find the button
        // by its colour: the dialog's OK sits centred at its foot.
        const QRect message = recorder.find(Window::Message);
        RecorderSession::click(QPoint(message.center().x(), message.bottom() - 34));
        QVERIFY2(QTest::qWaitFor([&] { return recorder.isShown(Window::Overlay); },
                                 kWindowTimeout_ms),
                 qPrintable(recorder.output()));
        recorder.stop();
    }
};

MIRELCAP_GNOME_TEST_MAIN(TestWayland, true)

#include "tst_wayland.moc"
