#pragma once

#include <QRect>
#include <QWidget>
#include <memory>

class ScreenCastSession;

namespace Ui
{
class ScreenCapture;
} // namespace Ui

// The thin green frame that marks the recorded area for the whole recording.
// Creating it opens the selection overlay; a confirmed area places the frame
// around it and is passed on through screenSelect(). A cancelled selection
// leaves the frame hidden until its owner deletes it.
class ScreenCapture : public QWidget
{
    Q_OBJECT
public:
    // share: the Wayland desktop's share whose picture is frozen, or none.
    explicit ScreenCapture(QWidget *parent = nullptr, const ScreenCastSession *share = nullptr);
    ~ScreenCapture() override;

    // The area cut to the desktop edge by edge; an area inside the desktop
    // (or an empty one) comes back unchanged.
    static QRect clampToDesktop(QRect area, const QRect &desktop);

signals:
    void screenSelect(QRect rect);
    // The overlay closed for the desktop's own window picker.
    void windowWanted();

protected:
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void screenShotClose(QRect rect);

private:
    std::unique_ptr<Ui::ScreenCapture> ui;
};
