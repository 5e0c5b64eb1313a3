#include "selection/selectionoverlay.h"

#include "platform/screencastsession.h"
#include "platform/windowfinder.h"
#include "selection/cdlgbuttonok.h"
#include "selection/selectionrect.h"
#include "selection/sizelabel.h"
#include "windows/desktopgeometry.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QMutex>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

SelectionOverlay *SelectionOverlay::overlayInstance = nullptr;
bool SelectionOverlay::isActive = false;

SelectionOverlay *SelectionOverlay::instance(const ScreenCastSession *share)
{
    if (overlayInstance && !isActive)
        destroyInstance();
    if (!overlayInstance) {
        static QMutex overlayMutex;
        QMutexLocker lock(&overlayMutex);
        if (!overlayInstance) {
            isActive = true;
            overlayInstance = new SelectionOverlay(share);
        }
    }
    return overlayInstance;
}

void SelectionOverlay::destroyInstance()
{
    if (isActive || !overlayInstance)
        return;
    // Usually reached from a slot of screenShotClose(), while the overlay is
    // still inside its close handling: free it only when that has returned.
    overlayInstance->deleteLater();
    overlayInstance = nullptr;
}

SelectionOverlay::SelectionOverlay(const ScreenCastSession *shared)
    : m_deviceDesktop(DesktopGeometry::deviceDesktop())
{
    setCursor(Qt::CrossCursor);
    // The picture is taken before the overlay shows, so the overlay is not in
    // it: the whole desktop, every monitor, in device pixels. On a Wayland
    // desktop the X server holds only X11 programs' windows: the picture is
    // then the shared monitor's, and the overlay covers that monitor.
    QScreen *screen = QGuiApplication::primaryScreen();
    scale = screen->devicePixelRatio();
    if (shared && shared->isReady()) {
        m_windowsFromDesktop = true;
        m_deviceDesktop = shared->placement();
        originScreen = QPixmap::fromImage(shared->picture());
        // The stream may hold more pixels than the monitor covers (scaled).
        originScreen.setDevicePixelRatio(scale * originScreen.width() / m_deviceDesktop.width());
    } else {
        originScreen = screen->grabWindow(0, m_deviceDesktop.x(), m_deviceDesktop.y(),
                                          m_deviceDesktop.width(), m_deviceDesktop.height());
        originScreen.setDevicePixelRatio(scale);
    }
    // Qt keeps a monitor's corner and scales the rest from there.
    const QPoint origin = screen->geometry().topLeft();
    m_desktopRect = QRect(origin + (m_deviceDesktop.topLeft() - origin) / scale,
                          (QSizeF(m_deviceDesktop.size()) / scale).toSize());
    dimmedScreen = originScreen;
    {
        QPainter painter(&dimmedScreen);
        painter.fillRect(dimmedScreen.rect(), QColor(0, 0, 0, 160));
    }

    sizeLabel = std::make_unique<SizeLabel>(this);
    sizeLabel->raise();
    buttonBar = std::make_unique<CDlgButtonOk>(this);
    buttonBar->raise();
    if (shared && shared->isReady() && !shared->guessedMonitor().isEmpty())
        showMonitorNote(shared->guessedMonitor());

    // A window manager keeps a full-screen window to one monitor and places
    // others as it likes: the overlay is one it does not manage.
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   Qt::X11BypassWindowManagerHint);
    coverDesktop();
    show();
    coverDesktop();
    raiseToTop();
    setMouseTracking(true);
    detectWindow(WindowFinder::pointerPosition());
    show();
    holdKeyboard();
}

void SelectionOverlay::coverDesktop()
{
    setGeometry(m_desktopRect);
    if (monitorNote)
        monitorNote->move((m_desktopRect.width() - monitorNote->width()) / 2, 24);
}

void SelectionOverlay::showMonitorNote(const QString &monitor)
{
    // Of two monitors of one size the pointer's was taken: the user is told,
    // and how to record the other.
    monitorNote = std::make_unique<QLabel>(
        tr("桌面没有说明共享的是哪个显示器：这是鼠标所在的显示器 %1。\n"
           "如果要录制的不是它，请按 Esc 取消，把鼠标移到那个显示器上再试。")
            .arg(monitor),
        this);
    monitorNote->setObjectName(QStringLiteral("label_monitor"));
    monitorNote->setStyleSheet(
        QStringLiteral("background: rgba(0, 0, 0, 200); color: white; padding: 8px;"));
    // Drags and clicks go on to the overlay under it.
    monitorNote->setAttribute(Qt::WA_TransparentForMouseEvents);
    monitorNote->adjustSize();
    monitorNote->raise();
}

SelectionOverlay::~SelectionOverlay() = default;

void SelectionOverlay::onBtnOk()
{
    emit doubleClick();
}

void SelectionOverlay::onBtnCancel()
{
    close();
}

void SelectionOverlay::raiseToTop()
{
    raise();
    // Keys (Esc) reach only the active window.
    if (!isActiveWindow())
        activateWindow();
}

void SelectionOverlay::holdKeyboard()
{
    // Esc must reach the overlay even when a window manager focuses another
    // window after the overlay took the focus (it has no frame to click
    // back into). The server refuses the grab until the window is viewable.
    constexpr int kRetry_ms = 50;
    if (!isVisible() || m_holdsKeyboard)
        return;
    // Qt then routes every key to the overlay; the server's answer decides.
    if (keyboardGrabber() != this)
        grabKeyboard();
    m_holdsKeyboard = windowHandle() && windowHandle()->setKeyboardGrabEnabled(true);
    if (!m_holdsKeyboard)
        QTimer::singleShot(kRetry_ms, this, &SelectionOverlay::holdKeyboard);
}

QRect SelectionOverlay::toDevice(const QRect &rect) const
{
    return QRect(qRound(rect.x() * scale), qRound(rect.y() * scale), qRound(rect.width() * scale),
                 qRound(rect.height() * scale))
        .translated(m_deviceDesktop.topLeft());
}

QPoint SelectionOverlay::toDevice(const QPointF &point) const
{
    return (point * scale).toPoint() + m_deviceDesktop.topLeft();
}

QRect SelectionOverlay::fromDevice(const QRect &rect) const
{
    const QRect inside = rect.translated(-m_deviceDesktop.topLeft());
    return QRect(qRound(inside.x() / scale), qRound(inside.y() / scale),
                 qRound(inside.width() / scale), qRound(inside.height() / scale));
}

void SelectionOverlay::detectWindow(const QPoint &devicePos)
{
    if (m_windowsFromDesktop)
        return;
    deviceWindowRect = WindowFinder::windowRectAt(devicePos, winId());
    m_windowRect = fromDevice(deviceWindowRect);
    emit findChildWind(m_windowRect);
    update();
}

QRect SelectionOverlay::confirmedRect() const
{
    if (!pickedRect.isEmpty() && m_selectedRect == pickedRect)
        return pickedDeviceRect;
    return toDevice(m_selectedRect);
}

void SelectionOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_desktopRect.width(), m_desktopRect.height(), dimmedScreen);
    if (m_windowRect.isEmpty())
        return;
    QPen pen = painter.pen();
    pen.setColor(QColor(0, 175, 255, 255));
    pen.setWidth(8);
    painter.setPen(pen);
    painter.drawRect(m_windowRect);
    // The picture covers the outline's inner half: a 4-pixel border outside.
    painter.drawPixmap(QRectF(m_windowRect), originScreen,
                       QRectF(deviceWindowRect.translated(-m_deviceDesktop.topLeft())));
}

void SelectionOverlay::createSelection(const QPoint &origin)
{
    selection = std::make_unique<SelectionRect>(originScreen, origin, this);
    SelectionRect *rect = selection.get();
    // Before the label and the bar hear of a change: the bar is placed by it.
    const auto follow = [this, rect] { m_selectedRect = rect->geometry(); };
    connect(rect, &SelectionRect::sizeChange, this, follow);
    connect(rect, &SelectionRect::postionChange, this, follow);
    connect(rect, &SelectionRect::confirmed, this, [this](const QRect &confirmed) {
        isConfirmed = true;
        m_selectedRect = confirmed;
    });
    connect(this, &SelectionOverlay::cursorPosChange, rect, &SelectionRect::onMouseChange);
    connect(this, &SelectionOverlay::doubleClick, rect, &SelectionRect::onSaveScreen);
    connect(rect, &SelectionRect::sizeChange, sizeLabel.get(), &SizeLabel::onSizeChange);
    connect(rect, &SelectionRect::postionChange, sizeLabel.get(), &SizeLabel::onPostionChange);
    connect(rect, &SelectionRect::sizeChange, buttonBar.get(), &CDlgButtonOk::onSizeChange);
    connect(rect, &SelectionRect::postionChange, buttonBar.get(), &CDlgButtonOk::onPostionChange);
}

void SelectionOverlay::discardSelection()
{
    // Destroying the rectangle also ends all its connections.
    selection.reset();
    pickedRect = QRect();
    isLeftPressed = false;
    update();
}

void SelectionOverlay::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || selection)
        return;
    createSelection(event->pos());
    startPoint = event->pos();
    isLeftPressed = true;
}

void SelectionOverlay::mouseMoveEvent(QMouseEvent *event)
{
    emit cursorPosChange(event->x(), event->y());
    if (isLeftPressed) {
        m_windowRect = QRect();
        update();
    } else if (!selection || !selection->isShown()) {
        raiseToTop();
        detectWindow(toDevice(event->localPos()));
    }
}

void SelectionOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && isLeftPressed) {
        if (event->pos() == startPoint && m_windowsFromDesktop) {
            isLeftPressed = false;
            close();
            emit windowWanted();
            return;
        }
        if (event->pos() == startPoint && !m_windowRect.isEmpty()) {
            // A click without movement takes the highlighted window.
            selection->setGeometry(m_windowRect);
            selection->show();
            pickedRect = m_windowRect;
            pickedDeviceRect = deviceWindowRect;
            m_windowRect = QRect();
        }
        disconnect(this, &SelectionOverlay::cursorPosChange, selection.get(),
                   &SelectionRect::onMouseChange);
        isLeftPressed = false;
        buttonBar->show();
    } else if (event->button() == Qt::RightButton) {
        if (!selection) {
            close();
            return;
        }
        sizeLabel->hide();
        buttonBar->hide();
        detectWindow(toDevice(event->localPos()));
        discardSelection();
    }
}

void SelectionOverlay::mouseDoubleClickEvent(QMouseEvent *)
{
    emit doubleClick();
}

void SelectionOverlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    else
        event->ignore();
}

void SelectionOverlay::closeEvent(QCloseEvent *event)
{
    isActive = false;
    if (isConfirmed)
        emit screenShotClose(confirmedRect());
    isConfirmed = false;
    m_selectedRect = QRect();
    QWidget::closeEvent(event);
}

void SelectionOverlay::hideEvent(QHideEvent *event)
{
    isActive = false;
    m_holdsKeyboard = false;
    releaseKeyboard();
    QWidget::hideEvent(event);
}
