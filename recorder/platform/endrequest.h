#pragma once

#include <QObject>

class QSocketNotifier;

// Turns the signals by which a program is asked to end (SIGTERM from an
// installer, the session ending or `kill`; SIGHUP when its terminal or
// session goes; SIGINT) into a Qt signal on the GUI thread, so the recorder
// can stop and save a recording before it exits instead of dying mid-file.
// One per process.
class EndRequest : public QObject
{
    Q_OBJECT
public:
    explicit EndRequest(QObject *parent = nullptr);
    ~EndRequest() override;

signals:
    void requested();

private:
    void readPending();

    QSocketNotifier *m_notifier = nullptr;
};
