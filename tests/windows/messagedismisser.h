#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

// Answers every CDlgMessage that comes up while it lives, by clicking OK,
// and keeps the texts it saw. Modal dialogs block the test's own code, so
// this runs from the event loop they spin.
class MessageDismisser : public QObject
{
    Q_OBJECT
public:
    MessageDismisser();
    QStringList texts;

private:
    void poll();
    QTimer m_timer;
};
