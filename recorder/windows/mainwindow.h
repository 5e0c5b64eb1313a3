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
class CDlgMessage;
class HotkeySet;
class QComboBox;
class ScreenCapture;
class ScreenShare;
class ScreenFloating;
class SystemSoundCheck;
class VideoMessage;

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
    void fillControls();
    void fillBox(QComboBox *box, const QStringList &items, int current,
                 void (MainWindow::*changed)(int));
    void showWatermarkSummary();
    void centreOnDesktop();
    void endRecording();
    void offerUnfinishedRecordings();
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
    // Through the desktop's share (shared) or straight on the X screen.
    void startSelection(bool shared);
    void openSelection();
    void recordWindow(const QRect &area);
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
    SystemSoundCheck *soundCheck = nullptr;
    QRect recordedArea;
    bool waylandTold = false;
    bool endRequested = false;
    // A recording is being joined into its file: ending waits for it.
    bool saving = false;
    HotkeySet *hotkeys = nullptr;
    QVideoConfig config;
};
