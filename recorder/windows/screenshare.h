#pragma once

#include "platform/screencastportal.h"

#include <QObject>
#include <memory>

class ScreenCastSession;

// The Wayland desktop's screen for one selection and its recording: asks
// the desktop (its share dialog the first time, the kept grant after that)
// and holds the share until it is dropped.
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
    void drop();

signals:
    void pictureReady();
    // The user's message: why nothing is recorded.
    void refused(QString message);

private:
    void onFailed(ScreenCastPortal::Failure failure, const QString &detail);

    std::unique_ptr<ScreenCastSession> m_session;
};
