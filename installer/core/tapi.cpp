#include "core/tapi.h"
#include "core/buildsettings.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace
{

// Longest body taken from an answer; the rest is cut off.
constexpr int kMaxBodyBytes = 99901;

QString decodedBody(QByteArray body)
{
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
        text += separator + item.first + QLatin1Char('=') +
                QString::fromLatin1(QUrl::toPercentEncoding(item.second));
        separator = QLatin1Char('&');
    }
    return text;
}

} // namespace

void HttpGetEx(const QString &url, int timeoutMs, int &responseCode, QString &text)
{
    responseCode = 0;
    text.clear();
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("Referer", url.toUtf8());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(timeoutMs);

    QNetworkReply *reply = manager.get(request);
    // The read time-out only limits a silence: a service that trickles keeps
    // a request alive for ever without an overall limit.
    bool overdue = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [&overdue, reply]() {
        overdue = true;
        reply->abort();
    });
    deadline.start(timeoutMs * kDeadlineFactor);
    QByteArray body;
    bool cut = false;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&]() {
        body += reply->read(kMaxBodyBytes - body.size());
        if (body.size() >= kMaxBodyBytes && !cut) {
            // Enough: the rest is not wanted, so it is not downloaded.
            cut = true;
            reply->abort();
        }
    });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The caller's window takes no input while it waits, as with a blocking
    // call.
    if (reply->isRunning())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    deadline.stop();
    if (!cut && reply->isOpen())
        body += reply->read(kMaxBodyBytes - body.size());
    responseCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool failed = overdue || (reply->error() != QNetworkReply::NoError && !cut);
    delete reply;
    if (!failed)
        text = decodedBody(body);
}

QString HttpGet(const QString &url, int timeoutMs)
{
    int responseCode = 0;
    QString text;
    HttpGetEx(url, timeoutMs, responseCode, text);
    return text;
}

TAPI::TAPI(const QString &softId) : FSoftId(softId) {}

bool TAPI::GetSoftDownloadInfo(QString &url, QString &ver, QString &frameworkUrl)
{
    const QString text = HttpGet(
        serviceUrl(QStringLiteral("/api/config/soft_down"), {{"soft_id", FSoftId}}), kTimeoutMs);
    if (text.isEmpty())
        return false;
    const QJsonValue data = QJsonDocument::fromJson(text.toUtf8()).object().value("data");
    if (!data.isObject())
        return false;
    const QJsonObject members = data.toObject();
    url = members.value("url").toString();
    ver = members.value("ver").toString();
    frameworkUrl = members.value("framework_url").toString();
    return true;
}

void TAPI::ReportInstall(const QString &installedVersion)
{
    HttpGet(serviceUrl(QStringLiteral("/api/report/install"),
                       {{"soft_id", FSoftId}, {"curr_ver", installedVersion}}),
            kTimeoutMs);
}

void TAPI::ReportUninstall(const QString &localVersion)
{
    HttpGet(serviceUrl(QStringLiteral("/api/report/uninstall"),
                       {{"soft_id", FSoftId}, {"curr_ver", localVersion}}),
            kTimeoutMs);
}
