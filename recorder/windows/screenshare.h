#pragma once

#include "platform/screencastportal.h"

#include <QObject>
#include <QRect>
#include <QTimer>
#include <functional>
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

    // Whether this desktop shares its screen through the portal: at once
    // outside Wayland, else once the portal has answered (unless context
    // has gone meanwhile).
    static void whenOffered(QObject *context, std::function<void(bool)> handler);

    // pictureReady() at once when the screen is shared already, else when
    // the desktop has said yes and sent its first picture; windowReady()
    // when the user picked a window in the desktop's dialog instead.
    void request();
    // windowReady() when the user picked a window and its first picture is in.
    void requestWindow();
    void drop();
    // The share while there is one, for the overlay and the recording.
    const ScreenCastSession *session() const { return m_session.get(); }

signals:
    void pictureReady();
    // The whole window is the area, in its stream's pixels.
    void windowReady(QRect area);
    // The user's message: why nothing is recorded.
    void refused(QString message);
    // Granted, and the desktop's first picture is slow to come: a note for
    // the user, until waitOver().
    void waiting(QString note);
    void waitOver();

private:
    void startSession(ScreenCastPortal::SourceKind kind, const QString &restoreToken);
    void onGranted();
    void onFirstPicture();
    void onSettleTick();
    void deliver();
    void onEnded(const QString &reason);
    void onFailed(ScreenCastPortal::Failure failure, const QString &detail);
    // Stops waiting for a picture; the note goes.
    void endWait();
    // Ends the wait for a session that failed, with the user's message.
    void endSession(const QString &message);

    std::unique_ptr<ScreenCastSession> m_session;
    bool m_delivered = false;
    // The share asked for may be a monitor, whose grant is kept.
    bool m_requestedMonitor = false;
    // The note shows after a moment without a picture.
    QTimer m_noteDelay;
    bool m_noteShown = false;
    // After the note closed, the picture that no longer holds it.
    QTimer m_settle;
    int m_settleTicks = 0;
    quint64 m_pictureAtNote = 0;
};
