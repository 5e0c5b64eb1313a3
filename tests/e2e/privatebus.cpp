/*
 * Writes a bus configuration into a temporary folder, runs dbus-daemon on it as a child process
 * and keeps the address the daemon prints; address() is empty until start() has read it.
 */
#include "e2e/privatebus.h"

#include <QFile>

PrivateBus::PrivateBus() = default;

PrivateBus::~PrivateBus()
{
    m_daemon.terminate();
    m_daemon.waitForFinished(5000);
}

bool PrivateBus::start()
{
    const QString config = m_folder.filePath("bus.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>session</type><listen>unix:dir=" +
        QFile::encodeName(m_folder.path()) +
        "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
        "<allow eavesdrop=\"true\"/><allow own=\"*\"/><allow receive_sender=\"*\"/>"
        "</policy></busconfig>\n");
    file.close();
    // --nofork keeps the daemon as this very child process, so terminate() in the destructor
    // reaches it.
    m_daemon.start("dbus-daemon", {"--nofork", "--print-address=1", "--config-file=" + config});
    if (!m_daemon.waitForStarted(10000))
        return false;
    // Waits for a full line; if the daemon exits or stays silent for 10 seconds with nothing
    // printed, the address is empty and start() fails.
    while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(10000)) {
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    return !m_address.isEmpty();
}
