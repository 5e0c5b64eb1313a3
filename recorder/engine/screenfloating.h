#pragma once

#include "engine/elapsedtime.h"
#include "engine/windowdrag.h"

#include <QRect>
#include <QStringList>
#include <QWidget>
#include <memory>

class AudioDeviceListingAhead;
class CaptureCommand;
class FFmpegProcess;
class QVideoConfig;

namespace Ui
{
class ScreenFloating;
}

// The floating bar of one recording. Every segment is one ffmpeg run: start
// begins segment 0, pause ends the run, continue starts the next segment, and
// stop hands the list of segment files over for joining.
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

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // Connected by hand to the current runner (not by name).
    void on_ReadyRead(const QString &line);
    void on_FinishFFmpeg();
    void on_Finished();

    int findMicrophone();
    int startSegment();
    // Starts the next segment, or reports why it could not and stays busy.
    void runNextSegment();
    void setState(int state);
    void stopRun(bool stop);
    QString segmentFolder() const;
    // Why segments cannot be written now, or empty.
    QString folderProblem() const;
    CaptureCommand captureCommand() const;
    QString failureText() const;

    std::unique_ptr<Ui::ScreenFloating> ui;
    WindowDrag dragger;
    ElapsedTime elapsed;
    int m_state = Idle;
    bool endRequested = false;
    bool finalStop = false;
    std::unique_ptr<FFmpegProcess> runner;
    // Listed when the bar opens; taken by the start click.
    std::unique_ptr<AudioDeviceListingAhead> listingAhead;
    QString micName;
    int audioType = 2;
    int quality = 1;
    QString extension;
    QRect region;
    std::unique_ptr<QVideoConfig> config;
    QStringList segments;
};
