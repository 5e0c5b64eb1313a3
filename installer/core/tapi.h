#pragma once

#include <QString>
#include <functional>

class QObject;

// One HTTP GET of url, following redirects, with a transfer time-out of
// timeoutMs (the longest silence) and an overall deadline of
// kDeadlineFactor × timeoutMs. It runs beside the caller's event loop: done
// gets the outcome on context's thread once the request has ended (never
// before HttpGetEx returns), and nothing when context goes first. text is
// the body up to its first zero byte and at most 99,901 bytes, decoded as
// UTF-8, without leading byte-order marks; it is empty when the request
// fails in any way (connection, time-out, error status). responseCode is
// the HTTP status (0 without an answer).
constexpr int kDeadlineFactor = 2;
using HttpDone = std::function<void(int responseCode, const QString &text)>;
void HttpGetEx(const QString &url, int timeoutMs, QObject *context, HttpDone done);

// The web-service client: download information and install/uninstall
// reports. Values go into the query percent-encoded. Each request runs
// beside the caller's event loop and calls back on context's thread.
class TAPI
{
public:
    using InfoDone = std::function<void(bool found, const QString &url, const QString &ver,
                                        const QString &frameworkUrl)>;

    explicit TAPI(const QString &softId);

    // found is false when the service gives no text or no "data" object.
    // Else url, ver and frameworkUrl are the members of "data" ("" when
    // absent).
    void GetSoftDownloadInfo(QObject *context, InfoDone done);
    // Reports a finished install of installedVersion (possibly empty); done
    // once the service has answered or given up.
    void ReportInstall(const QString &installedVersion, QObject *context,
                       std::function<void()> done);
    void ReportUninstall(const QString &localVersion, QObject *context, std::function<void()> done);

    static constexpr int kTimeoutMs = 5000;

private:
    void report(const QString &path, const QString &version, QObject *context,
                std::function<void()> done);

    QString FSoftId;
};
