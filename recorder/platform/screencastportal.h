#pragma once

#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QVariantMap>
#include <functional>

class PortalRequest;

// The desktop portal's screen-cast conversation on the session bus: a
// session, the screen or window the user (or a grant kept from an earlier
// time) picks, and the PipeWire connection that carries its picture. Every
// step waits for the portal without blocking the caller, and for a bounded
// time.
class ScreenCastPortal : public QObject
{
    Q_OBJECT
public:
    // As the portal numbers them; a request may offer both.
    enum class SourceKind : uint { Monitor = 1, Window = 2, MonitorOrWindow = 3 };
    enum class Failure {
        Cancelled, // the user closed the desktop's share dialog
        NoAnswer,  // the portal did not answer in time
        Refused,   // the portal or the desktop said no: detail says why
    };
    Q_ENUM(Failure)

    // Whether the portal runs on this session bus and offers screen-cast,
    // told to handler beside the event loop unless context has gone.
    static void whenAvailable(QObject *context, std::function<void(bool)> handler);

    explicit ScreenCastPortal(QObject *parent = nullptr);
    ~ScreenCastPortal() override;

    // Asks for one source of the kind (of either kind: the user picks in
    // the desktop's dialog, where it offers windows), with the pointer drawn
    // into the picture where the desktop offers it. A restore token from an
    // earlier grant of a monitor skips the dialog when the desktop still
    // honours it.
    void start(SourceKind kind, const QString &restoreToken);
    // What the desktop shares once started: a monitor or a window.
    SourceKind grantedKind() const { return m_grantedKind; }
    // The grant to keep for next time (empty: none was given).
    QString restoreToken() const { return m_restoreToken; }
    // The desktop said where the stream's monitor sits (not all do).
    bool placed() const { return m_placed; }

signals:
    // The stream's PipeWire node, where it sits on the desktop (compositor
    // coordinates) and the connection to read it through.
    void started(QDBusUnixFileDescriptor pipeWire, uint node, QRect placement);
    void failed(ScreenCastPortal::Failure failure, QString detail);

private:
    using Step = void (ScreenCastPortal::*)(const QVariantMap &results);

    // Calls a portal method that answers through a Request, and goes on with
    // next when it has said yes.
    void request(const QString &method, QVariantList arguments, QVariantMap options, Step next,
                 int timeout_ms);
    void onAnswer(Step next, uint response, const QVariantMap &results);
    void endRequest();
    void fail(Failure failure, const QString &detail);

    void createSession();
    void selectSources(const QVariantMap &created);
    void selectSourcesOffered(const QVariantMap &portal);
    void startStream(const QVariantMap &selected);
    void openPipeWire(const QVariantMap &startedResults);

    SourceKind m_kind = SourceKind::Monitor;
    SourceKind m_grantedKind = SourceKind::Monitor;
    QString m_offeredToken;
    QString m_restoreToken;
    QString m_session;
    bool m_placed = false;
    QPointer<PortalRequest> m_request;
    int m_createAttempts = 0;
};
