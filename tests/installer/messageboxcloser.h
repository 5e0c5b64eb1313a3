#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

// Answers the plain message boxes a routine shows (they are modal and would
// block the test) and keeps their texts.
class MessageBoxCloser : public QObject
{
public:
    MessageBoxCloser()
    {
        connect(&m_timer, &QTimer::timeout, this, [this]() {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            texts.append(box->text());
            box->done(QMessageBox::Ok);
        });
        m_timer.start(50);
    }
    QStringList texts;

private:
    QTimer m_timer;
};
