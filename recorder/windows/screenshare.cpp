#include "windows/screenshare.h"

#include "engine/settings.h"
#include "platform/displaysession.h"
#include "platform/screencastsession.h"

#include <QDebug>

namespace
{

// A desktop that has a picture sends it at once; after this the user hears
// why nothing shows yet.
constexpr int kNoteDelay_ms = 700;
// How long the note's own picture may take to leave the desktop's stream.
constexpr int kSettleTick_ms = 50;
constexpr int kSettleTicks = 20;

} // namespace

ScreenShare::ScreenShare(QObject *parent) : QObject(parent)
{
    m_noteDelay.setSingleShot(true);
    m_noteDelay.setInterval(kNoteDelay_ms);
    connect(&m_noteDelay, &QTimer::timeout, this, [this] {
        m_noteShown = true;
        qInfo("Screen share: granted, waiting for the desktop's first picture");
        emit waiting(tr("桌面已同意共享，正在等待它送来第一幅画面……\n"
                        "有的桌面在画面静止时不送画面：动一动鼠标或任意窗口即可。"));
    });
    m_settle.setInterval(kSettleTick_ms);
    connect(&m_settle, &QTimer::timeout, this, &ScreenShare::onSettleTick);
}

ScreenShare::~ScreenShare() = default;

void ScreenShare::whenOffered(QObject *context, std::function<void(bool)> handler)
{
    if (!DisplaySession::isWayland()) {
        handler(false);
        return;
    }
    ScreenCastPortal::whenAvailable(context, std::move(handler));
}

void ScreenShare::request()
{
    // A window's share was for one recording.
    if (m_session &&
        (m_session->hasEnded() || m_session->kind() == ScreenCastPortal::SourceKind::Window))
        m_session.reset();
    if (m_session) {
        // A second key press while the desktop asks the user changes nothing.
        if (m_session->isReady())
            emit pictureReady();
        return;
    }
    // The user may pick a window in the desktop's own dialog as well.
    startSession(
        ScreenCastPortal::SourceKind::MonitorOrWindow,
        Settings::stringValue(SettingsKey::kScreenCast, SettingsKey::kRestoreToken, QString()));
}

// Replaces whatever session is held, even one still waiting for an answer. The stored monitor
// token is neither read nor overwritten.
void ScreenShare::requestWindow()
{
    startSession(ScreenCastPortal::SourceKind::Window, QString());
}

void ScreenShare::startSession(ScreenCastPortal::SourceKind kind, const QString &restoreToken)
{
    endWait();
    m_delivered = false;
    m_requestedMonitor = kind != ScreenCastPortal::SourceKind::Window;
    m_session = std::make_unique<ScreenCastSession>();
    connect(m_session.get(), &ScreenCastSession::granted, this, &ScreenShare::onGranted);
    connect(m_session.get(), &ScreenCastSession::ready, this, &ScreenShare::onFirstPicture);
    connect(m_session.get(), &ScreenCastSession::failed, this, &ScreenShare::onFailed);
    connect(m_session.get(), &ScreenCastSession::ended, this, &ScreenShare::onEnded);
    m_session->start(kind, restoreToken);
}

void ScreenShare::onGranted()
{
    // Kept at once: a desktop slow with its picture has still said yes. A
    // window picked in the dialog is picked anew next time, and the dialog
    // came, so no earlier grant holds.
    const bool window = m_session->kind() == ScreenCastPortal::SourceKind::Window;
    if (!window || m_requestedMonitor)
        Settings::setValue(SettingsKey::kScreenCast, SettingsKey::kRestoreToken,
                           window ? QString() : m_session->restoreToken());
    m_noteDelay.start();
}

void ScreenShare::onFirstPicture()
{
    m_noteDelay.stop();
    if (!m_noteShown || m_session->kind() != ScreenCastPortal::SourceKind::Monitor) {
        deliver();
        return;
    }
    // The note is in the monitor's picture: the overlay freezes the next one.
    endWait();
    m_pictureAtNote = m_session->frames()->latest().number;
    m_settleTicks = 0;
    m_settle.start();
}

void ScreenShare::onSettleTick()
{
    if (m_session && m_session->frames()->latest().number == m_pictureAtNote &&
        ++m_settleTicks < kSettleTicks)
        return;
    m_settle.stop();
    if (m_session)
        deliver();
}

void ScreenShare::deliver()
{
    endWait();
    m_delivered = true;
    if (m_session->kind() == ScreenCastPortal::SourceKind::Window)
        emit windowReady(m_session->placement());
    else
        emit pictureReady();
}

void ScreenShare::onEnded(const QString &reason)
{
    qWarning().noquote() << "Screen share:" << reason;
    // After the first picture the recording says what became of it.
    if (m_delivered)
        return;
    endSession(tr("桌面在送来画面之前结束了共享，没有开始录制。\n原因：%1").arg(reason));
}

void ScreenShare::drop()
{
    endWait();
    m_session.reset();
}

void ScreenShare::endWait()
{
    m_noteDelay.stop();
    m_settle.stop();
    if (m_noteShown) {
        m_noteShown = false;
        emit waitOver();
    }
}

void ScreenShare::endSession(const QString &message)
{
    endWait();
    // Freed once the session's signal has returned.
    m_session.release()->deleteLater();
    emit refused(message);
}

void ScreenShare::onFailed(ScreenCastPortal::Failure failure, const QString &detail)
{
    const bool monitor = m_requestedMonitor;
    QString message;
    switch (failure) {
    case ScreenCastPortal::Failure::Cancelled:
        // The dialog came, so a kept grant (if any) no longer holds.
        if (monitor)
            Settings::setValue(SettingsKey::kScreenCast, SettingsKey::kRestoreToken, QString());
        message = tr("已取消共享屏幕，没有开始录制。");
        break;
    case ScreenCastPortal::Failure::NoAnswer:
        message = tr("桌面没有回应共享屏幕的请求，没有开始录制。请稍后再试。");
        break;
    case ScreenCastPortal::Failure::Refused:
        message = tr("桌面没有共享屏幕，没有开始录制。\n原因：%1").arg(detail);
        break;
    }
    qWarning().noquote() << "Screen share failed:" << failure << detail;
    endSession(message);
}
