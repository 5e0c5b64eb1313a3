#pragma once

#include "engine/elapsedtime.h"
#include "engine/recording.h"
#include "engine/windowdrag.h"

#include <QRect>
#include <QStringList>
#include <QWidget>
#include <memory>

class AudioDeviceListingAhead;
class QVideoConfig;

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
    enum State { Idle = 0, Recording = 1, Paused = 2, Busy = 3 };

    explicit ScreenFloating(QWidget *parent = nullptr);
    ~ScreenFloating() override;

    // Centred just below the recorded area (device pixels), kept on the
    // monitor that holds it.
    void placeBelow(const QRect &area);
    void setRegion(const QRect &region);
    // 1: ".flv"; anything else: ".mp4".
    void setFormat(int format);
    void setAudioType(int audioType);
    void setQuality(int quality);
    // Keeps its own copy.
    void setConfig(const QVideoConfig &config);

    int state() const { return m_state; }
    ::Recording &recording() { return m_recording; }
    // Why the recording failed, once sig_recordError has been emitted.
    ::Recording::Failure failure() const { return m_recording.failure(); }

signals:
    void sig_screenClose();
    void sig_recordStart();
    void sig_recordDone(QStringList segments);
    void sig_recordError(QString message);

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

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void on_recordingState(::Recording::State state);
    void on_ReadyRead(const QString &text);
    // Below the buttons while recording: what the recording lost (or got
    // back) meanwhile.
    void showNotice(const QString &text);
    void setState(int state);

    std::unique_ptr<Ui::ScreenFloating> ui;
    WindowDrag dragger;
    ElapsedTime elapsed;
    int m_state = Idle;
    ::Recording m_recording;
    // Listed when the bar opens; taken by the start click.
    // The start click waits for the sound listing (most likely in already).
    bool m_startPending = false;
    bool m_stopWhenStarted = false;
    std::unique_ptr<AudioDeviceListingAhead> listingAhead;
    std::unique_ptr<QVideoConfig> config;
};
