#pragma once

#include "platform/screencastportal.h"

#include <QObject>
#include <QRect>
#include <memory>

class ScreenCastSession;

// The Wayland desktop's screen for one selection and its recording: asks
// the desktop (its share dialog the first time, the kept grant after that)
// and holds the share until it is dropped. A window is picked in the
// desktop's own dialog, every time.
class ScreenShare : public QObject
{
    Q_OBJECT
public:
    explicit ScreenShare(QObject *parent = nullptr);
    ~ScreenShare() override;

    // This desktop shares its screen through the portal.
    static bool offered();

    // pictureReady() at once when the screen is shared already, else when
    // the desktop has said yes and sent its first picture.
    void request();
    // windowReady() when the user picked a window and its first picture is in.
    void requestWindow();
    void drop();

signals:
    void pictureReady();
    // The whole window is the area, in its stream's pixels.
    void windowReady(QRect area);
    // The user's message: why nothing is recorded.
    void refused(QString message);

private:
    void startSession(ScreenCastPortal::SourceKind kind, const QString &restoreToken);
    void onFailed(ScreenCastPortal::Failure failure, const QString &detail);

    std::unique_ptr<ScreenCastSession> m_session;
};
