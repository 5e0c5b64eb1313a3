/*
 * Runs the marker program as a child process and turns its printed lines into values for a test.
 * start() must succeed first, because it consumes the "ready" line; lateness() then collects the
 * "flashed" lines, which productOffsets uses to correct a recording's readings.
 */
#include "e2e/markerprocess.h"

#include <QProcessEnvironment>
#include <QTest>

bool MarkerProcess::start(const QString &server)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_SERVER"), server);
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(AVMARKER), QStringList());
    if (!QTest::qWaitFor([&] { return m_process.canReadLine(); }, 60000))
        return false;
    const QStringList ready = QString::fromUtf8(m_process.readLine()).split(' ');
    if (ready.size() != 6 || ready.first() != QLatin1String("ready"))
        return false;
    m_place = QRect(ready[1].toInt(), ready[2].toInt(), ready[3].toInt(), ready[4].toInt());
    m_microphoneHears = ready[5].toInt() == 2;
    return true;
}

QList<double> MarkerProcess::lateness()
{
    // Takes only whole lines that have already arrived and never waits; earlier results stay in
    // the list.
    while (m_process.canReadLine()) {
        const QList<QByteArray> words = m_process.readLine().trimmed().split(' ');
        if (words.size() == 2 && words.first() == "flashed")
            m_late_ms << words.last().toDouble();
    }
    return m_late_ms;
}

MarkerProcess::~MarkerProcess()
{
    // The end of its input makes the marker quit by itself; it is killed only after five seconds.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(5000);
}

QList<double> productOffsets(const SyncReading &reading, const QList<double> &late_ms)
{
    QList<double> offsets = reading.offsets_ms();
    if (late_ms.size() != offsets.size())
        return {};
    // A flash 20 ms late makes sound in step read as -20, and adding 20 gives 0.
    for (int i = 0; i < offsets.size(); ++i)
        offsets[i] += late_ms.at(i);
    return offsets;
}
