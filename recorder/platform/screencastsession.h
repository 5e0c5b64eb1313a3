#pragma once

#include "platform/pipewireframes.h"
#include "platform/screencastportal.h"

#include <QImage>
#include <QObject>
#include <QRect>
#include <memory>

// One shared monitor (or window) of a Wayland desktop, from the portal's
// grant until it is no longer needed: the selection overlay freezes a
// monitor's picture and the recording takes its frames from it. One at a
// time.
class ScreenCastSession : public QObject
{
    Q_OBJECT
public:
    explicit ScreenCastSession(QObject *parent = nullptr);
    ~ScreenCastSession() override;

    // Asks the portal for a monitor or a window (or either); ready() when
    // its first picture is in.
    void start(ScreenCastPortal::SourceKind kind, const QString &restoreToken);
    // What was asked for, and from the grant on what the desktop shares.
    ScreenCastPortal::SourceKind kind() const { return m_kind; }
    bool isReady() const;
    // The desktop stopped sharing (the user ended it from the desktop).
    bool hasEnded() const { return m_frames && m_frames->hasEnded(); }
    // The grant to keep for next time (empty: none, or it was refused).
    QString restoreToken() const { return m_portal.restoreToken(); }

    // Where the monitor sits on the desktop (the desktop's coordinates); a
    // window, which the portal does not place, at the corner.
    QRect placement() const;
    // The monitor taken for the shared one when the desktop said neither
    // where it sits nor (by its size) which it is: its name, for the user;
    // empty when the desktop's answer told.
    QString guessedMonitor() const { return m_guessedMonitor; }
    QImage picture() const;
    std::shared_ptr<PipeWireFrames> frames() const { return m_frames; }
    // A desktop area in the pixels of a stream of a monitor placed there (a
    // scaled monitor streams more pixels than it covers on the desktop);
    // empty: the whole monitor.
    static QRect toStreamPixels(const QRect &area, const QRect &placement, const QSize &streamSize);

signals:
    // The desktop said yes and its stream is open; the grant is known.
    void granted();
    void ready();
    void failed(ScreenCastPortal::Failure failure, QString detail);
    // The desktop ended the stream (the user stopped sharing).
    void ended(QString reason);

private slots:
    void onStarted(const QDBusUnixFileDescriptor &pipeWire, uint node, const QRect &placement);

private:
    ScreenCastPortal m_portal;
    ScreenCastPortal::SourceKind m_kind = ScreenCastPortal::SourceKind::Monitor;
    std::shared_ptr<PipeWireFrames> m_frames;
    QRect m_placement;
    QString m_guessedMonitor;
};
