#pragma once

#include "engine/hotkeyaction.h"
#include "engine/qvideoconfig.h"
#include "engine/recordingreport.h"

#include <QMainWindow>
#include <QRect>
#include <QStringList>
#include <memory>

namespace Ui
{
class MainWindowClass;
}
class AudioDeviceListingAhead;
class CDlgMessage;
class MyGlobalShortCut;
class QComboBox;
class ScreenCapture;
class ScreenShare;
class ScreenFloating;
class VideoMessage;
class WaylandHotkeys;

// The recorder's panel: options, hotkeys and the start of a region selection.
// It owns the short-lived objects of one recording (region frame, recording
// bar, saved-file notice) and turns the finished segments into the video.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The program is asked to end (SIGTERM, the session ending): a recording
    // in progress is stopped and saved as the stop key would, then the
    // program quits, without asking and without the notice.
    void endOnRequest();

public slots:
    // What the action's hotkey does, for requests from outside the window.
    void runHotkeyAction(HotkeyAction action);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_btn_hide_clicked();
    void on_btn_close_clicked();
    void on_btn_start_clicked();
    void on_btn_outputDir_clicked();
    void on_btn_settings_clicked();
    void on_btn_watermark_clicked();
    void on_btn_tvx_clicked();
    void on_btn_qq_clicked();
    void on_btn_openUrl_clicked();
    void on_btn_openDir_clicked();

    void on_cbox_audio_changed(int index);
    void on_cbox_quality_changed(int index);
    void on_cbox_format_changed(int index);

    void on_screenSelected(QRect screenRect);
    void on_screenClose();
    void on_recordStart();
    void on_recordDone(QStringList listFile);
    void on_recordError(QString errMsg, RecordingFailure failure);
    void on_closeVMsg();

    void on_hotkey_start();
    void on_hotkey_stop();
    void on_hotkey_pause();

private:
    // One of the three global hotkeys: its action, key text, registration
    // and the slot it drives.
    struct Hotkey {
        HotkeyAction kind;
        QString key;
        std::unique_ptr<MyGlobalShortCut> shortcut;
        void (MainWindow::*action)();
    };

    void fillControls();
    void fillBox(QComboBox *box, const QStringList &items, int current,
                 void (MainWindow::*changed)(int));
    void setHotkey(Hotkey &hotkey, const QString &key);
    Hotkey *hotkeyOfEdit(const QObject *edit);
    bool isHotkeyInUse(const QString &key) const;
    void showWatermarkSummary();
    void centreOnDesktop();
    void endRecording();
    void offerUnfinishedRecordings();
    void checkSystemSoundAtStart();
    // Joins or copies the segments into the final file and says how it
    // went, with what the recording lost while it went on (notices).
    void saveRecording(const QStringList &segments, const QString &notices = {});
    // After "no sound server": the same area again, without sound.
    void recordPictureOnly();
    void showNotice(const QString &path, const QString &remark);
    void placeNotice();
    void setOptionButtonsEnabled(bool enabled);
    void showMessage(const QString &text);
    void warnAboutWayland();
    void openSelection();
    void recordWindow(const QRect &area);
    void startWaylandHotkeys();
    // Quits once the running handler has returned, from whichever event
    // loop runs then (also a dialog's).
    void quitSoon();

    std::unique_ptr<Ui::MainWindowClass> ui;
    std::unique_ptr<ScreenCapture> regionFrame;
    std::unique_ptr<ScreenFloating> recordingBar;
    std::unique_ptr<VideoMessage> notice;
    // Shown while the desktop's first picture is awaited.
    std::unique_ptr<CDlgMessage> pictureWait;
    ScreenShare *screenShare = nullptr;
    // The area is a window the desktop shares, not a part of the screen.
    bool windowPicked = false;
    bool systemSoundSeen = false;
    std::unique_ptr<AudioDeviceListingAhead> systemSoundCheck;
    bool systemSoundChecking = false;
    // A system-sound choice was made while a check ran.
    bool checkWhenChecked = false;
    QRect recordedArea;
    bool waylandTold = false;
    bool endRequested = false;
    // A recording is being joined into its file: ending waits for it.
    bool saving = false;
    Hotkey startHotkey{HotkeyAction::Start, QStringLiteral("F6"), nullptr,
                       &MainWindow::on_hotkey_start};
    Hotkey stopHotkey{HotkeyAction::Stop, QStringLiteral("F7"), nullptr,
                      &MainWindow::on_hotkey_stop};
    Hotkey pauseHotkey{HotkeyAction::Pause, QStringLiteral("F8"), nullptr,
                       &MainWindow::on_hotkey_pause};
    // Only in a Wayland session; made before the hotkeys are set.
    WaylandHotkeys *waylandHotkeys = nullptr;
    QVideoConfig config;
};
