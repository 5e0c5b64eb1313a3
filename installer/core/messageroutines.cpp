/*
 * Shows the installer's message boxes, or writes their text to the error output while the run is
 * unattended. One flag, set through SetUnattended, is read by each box function at the moment of
 * the call, so it has to be set before the first message. ShowErrorCode goes through
 * ShowPlainMessage and so follows the same rules.
 */
#include "core/messageroutines.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include <cstdio>

namespace
{
bool unattendedRun = false;
} // namespace

void SetUnattended(bool unattended)
{
    unattendedRun = unattended;
}

bool IsUnattended()
{
    return unattendedRun;
}

void WriteUnattendedLine(const QString &text)
{
    // Turns line breaks and runs of spaces into single spaces, which keeps a message of several
    // lines on one.
    QString line = text.simplified();
    line = QApplication::applicationName() + QStringLiteral(": ") + line + QLatin1Char('\n');
    std::fputs(line.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

bool AskYesNo(QWidget *owner, const QString &caption, const QString &text)
{
    if (unattendedRun) {
        WriteUnattendedLine(text);
        return false;
    }
    return QMessageBox::question(owner, caption, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void ShowErrorCode(long code)
{
    ShowPlainMessage(QString::number(code));
}

void ShowPlainMessage(const QString &text)
{
    if (unattendedRun) {
        WriteUnattendedLine(text);
        return;
    }
    const auto show = [text]() {
        QMessageBox::information(QApplication::activeWindow(),
                                 QApplication::applicationDisplayName(), text);
    };
    // Boxes belong to the window's thread: work in the background waits there
    // until the box is answered, as a call on the window's thread would.
    QCoreApplication *application = QCoreApplication::instance();
    // A blocking queued call to the thread it is made from would deadlock, so the window's own
    // thread shows the box directly.
    if (QThread::currentThread() == application->thread())
        show();
    else
        QMetaObject::invokeMethod(application, show, Qt::BlockingQueuedConnection);
}
