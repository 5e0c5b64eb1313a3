/*
 * Asks the service for download details and reports installs and uninstalls, without blocking the
 * caller. TAPI builds an address with serviceUrl and passes it to HttpGetEx, which gathers the
 * answer piece by piece and calls the callback when the reply finishes. The callbacks need a
 * running event loop. The context object owns the request, so destroying it early ends the request
 * without calling back.
 */
#include "core/tapi.h"
#include "core/buildsettings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <memory>

namespace
{

// Longest body taken from an answer; the rest is cut off.
constexpr int kMaxBodyBytes = 99901;

QString decodedBody(QByteArray body)
{
    // The text stops at the first zero byte and loses all byte order marks at its start: two marks
    // followed by "{}" come out as "{}". Marks further inside stay.
    const int zero = body.indexOf('\0');
    if (zero >= 0)
        body.truncate(zero);
    QString text = QString::fromUtf8(body);
    int marks = 0;
    while (marks < text.size() && text.at(marks) == QChar(0xFEFF))
        ++marks;
    return text.mid(marks);
}

// The service's address for path with the query's values percent-encoded, so
// no value can add a parameter of its own.
QString serviceUrl(const QString &path, const QList<QPair<QString, QString>> &query)
{
    QString text = ServiceBaseUrl() + path;
    QChar separator = QLatin1Char('?');
    for (const auto &item : query) {
        // A value of "1&b=2" is sent as "1%26b%3D2" and so stays one value. Names and path are
        // added as they are and must already be fit for a URL.
        text += separator + item.first + QLatin1Char('=') +
                QString::fromLatin1(QUrl::toPercentEncoding(item.second));
        separator = QLatin1Char('&');
    }
    return text;
}

} // namespace

void HttpGetEx(const QString &url, int timeoutMs, QObject *context, HttpDone done)
{
    // Each request has its own manager, which owns the reply and, through it, the deadline timer;
    // deleting the manager at the end releases all three.
    auto *manager = new QNetworkAccessManager(context);
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("Referer", url.toUtf8());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(timeoutMs);

    QNetworkReply *reply = manager->get(request);
    struct Received {
        QByteArray body;
        bool cut = false;
        bool overdue = false;
    };
    // This function returns before any data arrives, so the state is shared by the callbacks and
    // lives as long as they do.
    auto received = std::make_shared<Received>();
    // The read time-out only limits a silence: a service that trickles keeps
    // a request alive for ever without an overall limit.
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [received, reply]() {
        // The flag must be set before abort(), which can emit finished right away; the handler
        // below then already sees why the request ended.
        received->overdue = true;
        reply->abort();
    });
    deadline->start(timeoutMs * kDeadlineFactor);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [received, reply]() {
        // The read is limited to the room left: with 90000 bytes held, at most 9901 more are
        // taken, so the body never exceeds kMaxBodyBytes.
        received->body += reply->read(kMaxBodyBytes - received->body.size());
        if (received->body.size() >= kMaxBodyBytes && !received->cut) {
            // Enough: the rest is not wanted, so it is not downloaded.
            received->cut = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, manager,
                     [received, reply, manager, done = std::move(done)]() {
                         // Data that came with the end of the answer may still be unread. A reply
                         // that abort() has closed is left alone.
                         if (!received->cut && reply->isOpen())
                             received->body += reply->read(kMaxBodyBytes - received->body.size());
                         const int responseCode =
                             reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                         // Aborting at the size limit also sets an error on the reply, but that
                         // shortened body is wanted, so cut excuses it. Overdue excuses nothing:
                         // what had arrived by then is dropped. A failed request passes an empty
                         // text, though its status code still goes through, or 0 when no answer
                         // came.
                         const bool failed =
                             received->overdue ||
                             (reply->error() != QNetworkReply::NoError && !received->cut);
                         // The manager is deleted later, from the event loop, because this code
                         // runs inside a signal of its own reply.
                         manager->deleteLater();
                         done(responseCode, failed ? QString() : decodedBody(received->body));
                     });
}

TAPI::TAPI(const QString &softId) : FSoftId(softId) {}

void TAPI::GetSoftDownloadInfo(QObject *context, InfoDone done)
{
    HttpGetEx(serviceUrl(QStringLiteral("/api/config/soft_down"), {{"soft_id", FSoftId}}),
              kTimeoutMs, context, [done = std::move(done)](int, const QString &text) {
                  const QJsonValue data =
                      QJsonDocument::fromJson(text.toUtf8()).object().value("data");
                  // A failed request, a text that is not a JSON object, and a "data" member that
                  // is absent or no object all end here, with false and three empty strings.
                  if (text.isEmpty() || !data.isObject()) {
                      done(false, QString(), QString(), QString());
                      return;
                  }
                  const QJsonObject members = data.toObject();
                  // A missing member, or one that is not a string, arrives as an empty string
                  // while the result is still true, so the caller has to check the ones it needs.
                  done(true, members.value("url").toString(), members.value("ver").toString(),
                       members.value("framework_url").toString());
              });
}

void TAPI::ReportInstall(const QString &installedVersion, QObject *context,
                         std::function<void()> done)
{
    report(QStringLiteral("/api/report/install"), installedVersion, context, std::move(done));
}

void TAPI::ReportUninstall(const QString &localVersion, QObject *context,
                           std::function<void()> done)
{
    report(QStringLiteral("/api/report/uninstall"), localVersion, context, std::move(done));
}

void TAPI::report(const QString &path, const QString &version, QObject *context,
                  std::function<void()> done)
{
    // The status and the text are ignored: done runs after a failed report just as after a
    // successful one, so a caller waiting to continue is not stopped by an unreachable service.
    HttpGetEx(serviceUrl(path, {{"soft_id", FSoftId}, {"curr_ver", version}}), kTimeoutMs, context,
              [done = std::move(done)](int, const QString &) { done(); });
}
