/*
 * Joins the portal's conversation to the PipeWire stream it grants. start() hands over to
 * m_portal, whose started signal leads to onStarted: that settles what is shared and where it
 * sits, then opens m_frames. From then on picture(), isReady() and placement() read the newest
 * picture from m_frames, while its callbacks come back as the ready and ended signals.
 */
#include "platform/screencastsession.h"

#include "platform/sharedmonitor.h"

#include <QDebug>

#include <QMetaObject>
#include <fcntl.h>

ScreenCastSession::ScreenCastSession(QObject *parent) : QObject(parent)
{
    connect(&m_portal, &ScreenCastPortal::started, this, &ScreenCastSession::onStarted);
    connect(&m_portal, &ScreenCastPortal::failed, this, &ScreenCastSession::failed);
}

ScreenCastSession::~ScreenCastSession()
{
    // Stops PipeWire's thread before the portal closes the share.
    m_frames.reset();
}

void ScreenCastSession::start(ScreenCastPortal::SourceKind kind, const QString &restoreToken)
{
    m_kind = kind;
    m_portal.start(kind, restoreToken);
}

bool ScreenCastSession::isReady() const
{
    // Not lasting: a session that was ready stops being so once the stream has ended.
    return m_frames && m_frames->latest().number > 0 && !m_frames->hasEnded();
}

QRect ScreenCastSession::placement() const
{
    // A portal that does not say where the monitor sits shares one at the
    // desktop's corner, pixel for pixel; a window (never placed) too.
    if (m_kind == ScreenCastPortal::SourceKind::Window)
        return QRect(QPoint(0, 0), picture().size());
    // Before the first picture its size is 0x0, so this fallback is an empty rectangle.
    return m_placement.isEmpty() ? QRect(QPoint(0, 0), picture().size()) : m_placement;
}

QImage ScreenCastSession::picture() const
{
    return m_frames ? m_frames->latest().image : QImage();
}

QRect ScreenCastSession::toStreamPixels(const QRect &area, const QRect &monitor,
                                        const QSize &streamSize)
{
    // An empty area stands for the whole monitor and has to stay empty; an empty monitor would
    // mean dividing by zero below.
    if (area.isEmpty() || monitor.isEmpty())
        return area;
    // A 1920x1080 monitor at 1920,0 streamed as 3840x2160 scales by 2: the area 400x300 at 2020,50
    // lies at 100,50 inside it and becomes 800x600 at 200,100.
    const qreal sx = qreal(streamSize.width()) / monitor.width();
    const qreal sy = qreal(streamSize.height()) / monitor.height();
    const QRect inside = area.translated(-monitor.topLeft());
    return QRect(qRound(inside.x() * sx), qRound(inside.y() * sy), qRound(inside.width() * sx),
                 qRound(inside.height() * sy));
}

void ScreenCastSession::onStarted(const QDBusUnixFileDescriptor &pipeWire, uint node,
                                  const QRect &placement)
{
    m_placement = placement;
    // The granted kind replaces the one asked for: after an offer of either, the check below and
    // placement() need to know which it was.
    m_kind = m_portal.grantedKind();
    // Placed at the corner, a monitor elsewhere would be framed and cut
    // wrongly: the screen of its size is the one shared.
    if (m_kind == ScreenCastPortal::SourceKind::Monitor && !m_portal.placed() &&
        !placement.isEmpty()) {
        // Only the size is passed on, since the position reads 0,0 when the desktop gave none.
        const SharedMonitor::Match match = SharedMonitor::find(
            placement.size(), SharedMonitor::screens(), SharedMonitor::pointer());
        m_placement = match.geometry;
        if (match.guessed)
            m_guessedMonitor = match.name.isEmpty() ? QStringLiteral("%1x%2")
                                                          .arg(match.geometry.width())
                                                          .arg(match.geometry.height())
                                                    : match.name;
        qInfo().noquote() << QStringLiteral("Screen share: the desktop did not say where its "
                                            "monitor sits; recording %1 at %2,%3 (%4x%5)%6")
                                 .arg(match.name)
                                 .arg(match.geometry.x())
                                 .arg(match.geometry.y())
                                 .arg(match.geometry.width())
                                 .arg(match.geometry.height())
                                 .arg(match.guessed ? QStringLiteral(", the pointer's screen: "
                                                                     "its size did not tell")
                                                    : QString());
    }
    // PipeWire takes the descriptor over; the D-Bus one closes with its owner.
    const int fd = fcntl(pipeWire.fileDescriptor(), F_DUPFD_CLOEXEC, 3);
    // Descriptors start at 3 here, clear of the standard streams, and close on exec keeps programs
    // started later from inheriting the connection.
    QString error;
    m_frames = PipeWireFrames::connect(
        fd, node,
        [this] {
            // Queued, so ready is emitted from this object's own event loop, and after granted
            // below even if a picture arrives while connect is still running.
            QMetaObject::invokeMethod(this, &ScreenCastSession::ready, Qt::QueuedConnection);
        },
        [this](const QString &reason) {
            // The reason is copied into the queued call, which runs after this callback has
            // returned.
            QMetaObject::invokeMethod(
                this, [this, reason] { emit ended(reason); }, Qt::QueuedConnection);
        },
        &error);
    if (!m_frames)
        emit failed(ScreenCastPortal::Failure::Refused, error);
    else
        emit granted();
}
