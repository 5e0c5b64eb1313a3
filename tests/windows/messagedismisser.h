#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

// Answers every CDlgMessage that comes up while it lives, by clicking OK
// (or Cancel),
// and keeps the texts it saw. Modal dialogs block the test's own code, so
// this runs from the event loop they spin.
class MessageDismisser : public QObject
{
    Q_OBJECT
public:
    MessageDismisser();
    QStringList texts;
    // Cancel instead (where the dialog has it).
    bool cancel = false;

private:
    void poll();
    QTimer m_timer;
};
