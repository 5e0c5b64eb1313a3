#pragma once

#include "e2e/syncprobe.h"

#include <QList>
#include <QProcess>
#include <QRect>
#include <QString>

// avmarker running with its streams on one sound server: a window that
// flashes white while a beep plays at the same moment. Ended with the object.
class MarkerProcess
{
public:
    // It flashes this long after it is asked to.
    static constexpr int kLead_ms = 250;
    // How far sound may be from picture at a flash, either way, for a user to
    // see them in step.
    static constexpr double kInStep_ms = 100;

    // The window up and its streams playing on the server at that address.
    bool start(const QString &server);
    void flash() { m_process.write("beep\n"); }
    // How late each flash so far came after its beep, ms, in order.
    QList<double> lateness();

    QRect place() const { return m_place; }
    bool microphoneHears() const { return m_microphoneHears; }

    ~MarkerProcess();

private:
    QProcess m_process;
    QRect m_place;
    bool m_microphoneHears = false;
    QList<double> m_late_ms;
};

// Sound against picture at each recorded flash, less the marker's own
// lateness in showing it (a late flash reads as early sound); empty when
// they do not pair up.
QList<double> productOffsets(const SyncReading &reading, const QList<double> &late_ms);
