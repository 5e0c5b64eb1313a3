#pragma once

#include <QString>

// One HTTP GET of url, following redirects, with a transfer time-out of
// timeoutMs (the longest silence) and an overall deadline of
// kDeadlineFactor × timeoutMs. text is the body up to its first zero byte and at most 99,901
// bytes, decoded as UTF-8, without leading byte-order marks; it is empty when
// the request fails in any way (connection, time-out, error status).
// responseCode is the HTTP status (0 without an answer).
constexpr int kDeadlineFactor = 2;
void HttpGetEx(const QString &url, int timeoutMs, int &responseCode, QString &text);
// HttpGetEx giving the text only.
QString HttpGet(const QString &url, int timeoutMs);

// The web-service client: download information and install/uninstall
// reports. Values go into the query percent-encoded.
class TAPI
{
public:
    explicit TAPI(const QString &softId);

    // False when the service gives no text or no "data" object; the out
    // values are then left alone. Else url, ver and frameworkUrl are the
    // members of "data" ("" when absent).
    bool GetSoftDownloadInfo(QString &url, QString &ver, QString &frameworkUrl);
    // Reports a finished install of installedVersion (possibly empty).
    void ReportInstall(const QString &installedVersion);
    void ReportUninstall(const QString &localVersion);

    static constexpr int kTimeoutMs = 5000;

private:
    QString FSoftId;
};
