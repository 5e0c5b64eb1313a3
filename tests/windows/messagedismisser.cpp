/*
 * Polls the application's top-level windows every 50 ms and answers each visible message dialog
 * once, storing its text before the click that may close it.
 */
#include "messagedismisser.h"

#include "windows/cdlgmessage.h"

#include <QApplication>
#include <QPushButton>
#include <QTextEdit>

MessageDismisser::MessageDismisser()
{
    connect(&m_timer, &QTimer::timeout, this, &MessageDismisser::poll);
    m_timer.start(50);
}

void MessageDismisser::poll()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *message = qobject_cast<CDlgMessage *>(widget);
        if (!message || !message->isVisible() || message->property("answered").toBool())
            continue;
        // Marked before the click, so a dialog still visible at a later tick is not recorded
        // twice.
        message->setProperty("answered", true);
        texts << message->findChild<QTextEdit *>(QStringLiteral("textEdit"))->toPlainText();
        message
            ->findChild<QPushButton *>(cancel ? QStringLiteral("btnCancel")
                                              : QStringLiteral("btnOk"))
            ->click();
    }
}
