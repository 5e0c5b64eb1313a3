#pragma once

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QTcpServer>

// A small real HTTP server on 127.0.0.1 standing in for the installer's web
// service: it answers the download-information request with a set body,
// serves set files, answers the reports with "{}" and notes every request
// target in order. It answers from the test's event loop, so tests wait with
// QTRY_* while a child installer talks to it.
class ServiceServer : public QObject
{
    Q_OBJECT
public:
    ServiceServer();

    QString baseUrl() const;
    // Body of "/api/config/soft_down"; an empty one gives 404.
    void setDownloadInfo(const QByteArray &json) { m_downloadInfo = json; }
    // Bodies given in turn to the download-information request; the last one
    // stays.
    // The bodies of the next answers in turn, the last one from then on; an
    // empty body answers 404, "<500>" answers 500.
    void setDownloadInfoSequence(const QList<QByteArray> &bodies) { m_sequence = bodies; }
    void serveFile(const QString &path, const QByteArray &content)
    {
        m_files.insert(path, content);
    }
    // Files go out in small slices with pauses between, as from a far server.
    void setSlow(bool slow) { m_slow = slow; }
    // Every answer starts only this long after its request came, as from a
    // busy service.
    void setAnswerDelay(int delayMs) { m_answerDelayMs = delayMs; }

    // How the service misbehaves towards every request.
    enum class Fault {
        None,
        Stall,   // takes the request, never answers
        Trickle, // answers one byte every 2 s
        Fail,    // answers 500
        Lie,     // promises a longer body than it sends, then closes
    };
    void setFault(Fault fault) { m_fault = fault; }
    // Request targets (path and query) in the order they came.
    QStringList requests() const { return m_requests; }

private:
    void onNewConnection();
    void answer(QTcpSocket *socket, const QByteArray &request);

    QTcpServer m_server;
    QByteArray m_downloadInfo;
    QList<QByteArray> m_sequence;
    QHash<QString, QByteArray> m_files;
    QStringList m_requests;
    bool m_slow = false;
    int m_answerDelayMs = 0;
    Fault m_fault = Fault::None;
};
