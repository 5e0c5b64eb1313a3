/*
 * Offers a recording's controls from the tray and passes the user's choices on as signals, without
 * touching the recording itself. The owner acts on them and reports the pause state back through
 * setPaused, which changes only the menu text.
 */
#include "windows/recordingtray.h"

#include <QPixmap>

RecordingTray::RecordingTray(QObject *parent) : QObject(parent)
{
    // The bar's stop button, in its normal state (the top of three).
    icon.setIcon(
        QIcon(QPixmap(QStringLiteral(":/images/floating_btn_stop.png")).copy(0, 0, 48, 48)));
    icon.setToolTip(tr("正在录像"));
    connect(m_menu.addAction(tr("显示录制条")), &QAction::triggered, this,
            &RecordingTray::barWanted);
    pauseAction = m_menu.addAction(tr("暂停录制"));
    connect(pauseAction, &QAction::triggered, this, &RecordingTray::pauseToggled);
    connect(m_menu.addAction(tr("停止录制")), &QAction::triggered, this,
            &RecordingTray::stopWanted);
    // The icon does not own the menu; m_menu is declared before it and so outlives it.
    icon.setContextMenu(&m_menu);
    connect(&icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    emit barWanted();
            });
}

void RecordingTray::setPaused(bool paused)
{
    pauseAction->setText(paused ? tr("继续录制") : tr("暂停录制"));
}

void RecordingTray::tell(const QString &text)
{
    // Without a visible icon or message support the text is dropped.
    if (icon.isVisible() && QSystemTrayIcon::supportsMessages())
        icon.showMessage(tr("录像"), text);
}
