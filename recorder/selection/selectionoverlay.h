#pragma once

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <memory>

class CDlgButtonOk;
class QLabel;
class ScreenCastSession;
class SelectionRect;
class SizeLabel;

// The full-screen window on which the recording area is chosen: the desktop
// frozen and dimmed, the window under the cursor lit up, and a rectangle that
// can be dragged out, adjusted, confirmed or cancelled. There is at most one.
//
// The overlay lies over every monitor at once. Overlay coordinates are Qt's,
// starting at the desktop's top-left corner; the rectangle reported by
// screenShotClose() is in the screen's own (device) pixels, the ones that
// are recorded, however Qt scales the desktop.
class SelectionOverlay : public QWidget
{
    Q_OBJECT
public:
    // The open overlay, or a new one (shown at once) when there is none; a
    // new one freezes the picture of a Wayland desktop's share when given
    // one, else the X server's screen.
    static SelectionOverlay *instance(const ScreenCastSession *share = nullptr);
    // Releases a closed overlay once the event loop gets back to it, so this
    // may be called from a slot reached from the overlay's own close handling.
    static void destroyInstance();

    ~SelectionOverlay() override;

    QRect desktopRect() const { return m_desktopRect; }
    // The highlighted window in overlay coordinates; empty when none is lit up.
    QRect windowRect() const { return m_windowRect; }
    // The selection's rectangle in overlay coordinates, kept until the overlay closes.
    QRect selectedRect() const { return m_selectedRect; }
    // Whether every key comes to the overlay, whichever window has the focus.
    bool holdsKeyboard() const { return m_holdsKeyboard; }

    // Overlay coordinates and device pixels of the screen.
    QRect toDevice(const QRect &rect) const;
    QPoint toDevice(const QPointF &point) const;
    QRect fromDevice(const QRect &rect) const;

signals:
    void cursorPosChange(int x, int y);
    void doubleClick();
    void findChildWind(QRect rect);
    void screenShotClose(QRect rect);
    // A click without a drag over a shared Wayland monitor: the window is
    // picked in the desktop's own dialog.
    void windowWanted();

public slots:
    void onBtnOk();
    void onBtnCancel();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    explicit SelectionOverlay(const ScreenCastSession *share);

    void raiseToTop();
    void holdKeyboard();
    void coverDesktop();
    void showMonitorNote(const QString &monitor);
    void detectWindow(const QPoint &devicePos);
    QRect confirmedRect() const;
    void createSelection(const QPoint &origin);
    void discardSelection();

    bool m_holdsKeyboard = false;

    // The program has one overlay.
    static SelectionOverlay *overlayInstance;
    static bool isActive;

    // From the rectangle's signals.
    bool isConfirmed = false;
    QRect m_selectedRect;

    bool isLeftPressed = false;
    QPoint startPoint;
    QRect m_deviceDesktop;
    qreal scale = 1;
    QRect m_desktopRect;
    QPixmap originScreen;
    QPixmap dimmedScreen;
    std::unique_ptr<SelectionRect> selection;
    std::unique_ptr<SizeLabel> sizeLabel;
    // Which monitor this is, when the desktop did not say.
    std::unique_ptr<QLabel> monitorNote;
    std::unique_ptr<CDlgButtonOk> buttonBar;
    QRect m_windowRect;
    // The X server knows only X11 programs' windows there.
    bool m_windowsFromDesktop = false;
    // The highlighted window as the X server has it, and the same window
    // picked as the selection: a window is recorded to the exact pixel even
    // where Qt's coordinates are coarser than the screen's.
    QRect deviceWindowRect;
    QRect pickedRect;
    QRect pickedDeviceRect;
};
