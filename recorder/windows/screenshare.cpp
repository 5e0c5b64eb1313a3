/*
 * Obtains the desktop's shared picture through one ScreenCastSession at a time and reports the
 * outcome by signal. A monitor request reuses a live session or starts one with the stored restore
 * token, while a window request starts afresh. Success stores the new token for a monitor or
 * passes on the window's area; failure discards the session and emits a message for the user.
 */
#include "windows/screenshare.h"

#include "engine/settings.h"
#include "platform/displaysession.h"
#include "platform/screencastsession.h"

#include <QDebug>

ScreenShare::ScreenShare(QObject *parent) : QObject(parent) {}

ScreenShare::~ScreenShare() = default;

bool ScreenShare::offered()
{
    // The portal is asked only in a Wayland session.
    return DisplaySession::isWayland() && ScreenCastPortal::available();
}

void ScreenShare::request()
{
    // An ended share or a window's share cannot serve a monitor request, so it is freed and a new
    // session starts below.
    if (m_session && (m_session->hasEnded() ||
                      m_session->kind() != ScreenCastPortal::SourceKind::Monitor))
        m_session.reset();
    if (m_session) {
        // A second key press while the desktop asks the user changes nothing.
        if (m_session->isReady())
            emit pictureReady();
        return;
    }
    startSession(ScreenCastPortal::SourceKind::Monitor,
                 Settings::stringValue(SettingsKey::kScreenCast, SettingsKey::kRestoreToken,
                                       QString()));
}

// Replaces whatever session is held, even one still waiting for an answer. The stored monitor
// token is neither read nor overwritten.
void ScreenShare::requestWindow()
{
    startSession(ScreenCastPortal::SourceKind::Window, QString());
}

void ScreenShare::startSession(ScreenCastPortal::SourceKind kind, const QString &restoreToken)
{
    m_session = std::make_unique<ScreenCastSession>();
    // The signals are connected before start(), so none emitted during that call is missed.
    connect(m_session.get(), &ScreenCastSession::ready, this, [this] {
        if (m_session->kind() == ScreenCastPortal::SourceKind::Window) {
            emit windowReady(m_session->placement());
            return;
        }
        // Stored before the signal goes out, as a receiver may call drop() and free the session.
        Settings::setValue(SettingsKey::kScreenCast, SettingsKey::kRestoreToken,
                           m_session->restoreToken());
        emit pictureReady();
    });
    connect(m_session.get(), &ScreenCastSession::failed, this, &ScreenShare::onFailed);
    // An ended session is only logged here; it stays held until drop() or the next request
    // replaces it.
    connect(m_session.get(), &ScreenCastSession::ended, this,
            [](const QString &reason) { qWarning().noquote() << "Screen share:" << reason; });
    m_session->start(kind, restoreToken);
}

void ScreenShare::drop()
{
    m_session.reset();
}

void ScreenShare::onFailed(ScreenCastPortal::Failure failure, const QString &detail)
{
    // Read now, because release() leaves m_session null. A request made in answer to refused()
    // therefore starts a new session.
    const bool monitor = m_session->kind() == ScreenCastPortal::SourceKind::Monitor;
    // Freed once the portal's signal has returned.
    m_session.release()->deleteLater();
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
    emit refused(message);
}
