#pragma once

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

// The recording's icon in the desktop's tray while the bar keeps out of the
// recorded area: the bar back, pause or continue, and stop, from its menu.
class RecordingTray : public QObject
{
    Q_OBJECT
public:
    explicit RecordingTray(QObject *parent = nullptr);

    void show() { icon.show(); }
    // Paused: the menu offers to continue instead of to pause.
    void setPaused(bool paused);
    // A notice the hidden bar cannot show.
    void tell(const QString &text);

signals:
    void barWanted();
    void pauseToggled();
    void stopWanted();

private:
    QMenu m_menu;
    QAction *pauseAction = nullptr;
    QSystemTrayIcon icon;
};
