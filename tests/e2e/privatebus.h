#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A D-Bus message bus of the test's own, with no services to start on
// demand: only what the test puts on it answers there.
class PrivateBus
{
public:
    PrivateBus();
    ~PrivateBus();

    bool start();
    // The address, for DBUS_SESSION_BUS_ADDRESS.
    QString address() const { return m_address; }

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_address;
};
