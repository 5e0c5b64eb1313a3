#pragma once

#include "engine/recording.h"
#include "windows/elapsedtime.h"

#include <QRect>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class QScreen;
class ScreenCastSession;
class RecordingTray;
#include <memory>

namespace Ui
{
class ScreenFloating;
}

// The floating bar of one recording: shows and drives its Recording. Start
// begins segment 0, pause ends it, continue starts the next segment, and stop
// hands the list of segment files over for joining.
class ScreenFloating : public QWidget
{
    Q_OBJECT
public:
    // What the buttons show: apart from the recording's own state, as a
    // start waiting for the sound listing already shows busy.
    enum class Shown { Idle, Recording, Paused, Busy };

    explicit ScreenFloating(QWidget *parent = nullptr);
    ~ScreenFloating() override;

    // Centred just below the recorded area (device pixels), kept on the
    // monitor that holds it.
    void placeBelow(const QRect &area);
    // For the next segment; the area is made even (the encoder refuses odd sizes).
    void setOptions(const RecordingOptions &options);
    // The Wayland desktop's share the picture comes from; none: the X server's screen.
    void setScreenShare(const ScreenCastSession *share);
    // The keys the bar names when it is about to keep out of the area.
    void setHotkeys(const QString &start, const QString &stop, const QString &pause);
    // The bar shown again after it kept out of the area; it then stays
    // where the user has it.
    void bringBack();

    Shown shown() const { return m_shown; }
    Recording &recording() { return m_recording; }
    // Why the recording failed, once sig_recordError has been emitted.
    Recording::Failure failure() const { return m_recording.failure(); }

signals:
    void sig_screenClose();
    void sig_recordStart();
    void sig_recordDone(QStringList segments);
    // The failure in the user's words, and as the recording reported it.
    void sig_recordError(QString message, RecordingFailure failure);

public slots:
    // The bar's buttons; the main window's hotkeys press them too.
    void on_btn_close_clicked();
    void on_btn_start_clicked();
    void on_btn_stop_clicked();
    void on_btn_pause_clicked();
    void on_btn_continue_clicked();

    // The pause hotkey: pause while recording, continue while paused (also
    // when pressed again before the pause has ended).
    void togglePause();

private:
    void on_recordingState(Recording::State state);
    void on_ReadyRead(const QString &text);
    // Below the buttons while recording: what the recording lost (or got
    // back) meanwhile.
    void showNotice(const RecordingNotice &notice);
    void showButtons(Shown shown);
    // Back below the area when a screen change left the bar on no monitor.
    void keepOnScreen();
    void followScreen(QScreen *screen);
    // Where the bar lies over the recorded area: to another monitor, else
    // hidden after it has shown the keys for a moment (at once when brief
    // is false).
    void keepOutOfArea(bool brief);
    void hideFromArea();
    bool overlapsArea() const;
    void showNoticeText(const QString &text, bool gentle = false);
    void showLastNotice();

    std::unique_ptr<Ui::ScreenFloating> ui;
    ElapsedTime elapsed;
    Shown m_shown = Shown::Idle;
    QRect placedBelow;
    QString startKey = QStringLiteral("F6");
    QString stopKey = QStringLiteral("F7");
    QString pauseKey = QStringLiteral("F8");
    std::unique_ptr<RecordingTray> tray;
    QTimer briefShow;
    bool keptOut = false;
    // The gentle word that nothing plays has stayed its while.
    bool gentleOver = false;
    // The user brought the bar back: where it is is the user's choice.
    bool userPlaced = false;
    bool placedForRecording = false;
    Recording m_recording;
};
