/*
 * Carries termination signals from a signal handler into the Qt event loop. onSignal() writes a
 * byte to one end of a socket pair, the notifier on the other end wakes readPending(), and that
 * emits requested().
 */
#include "platform/endrequest.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// The handler may only write to a descriptor; the event loop reads the
// other end.
int g_pipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

void onSignal(int number)
{
    const char byte = static_cast<char>(number);
    const ssize_t written = ::write(g_pipe[0], &byte, 1);
    (void)written;
}

} // namespace

EndRequest::EndRequest(QObject *parent) : QObject(parent)
{
    // Without the pair no handler is installed, so the signals keep their previous effect.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EndRequest::readPending);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : kSignals)
        ::sigaction(number, &action, nullptr);
}

EndRequest::~EndRequest()
{
    // Handlers go before the descriptors, or a late signal could write to a closed one.
    for (const int number : kSignals)
        ::signal(number, SIG_DFL);
    for (int &end : g_pipe) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

void EndRequest::readPending()
{
    char bytes[16];
    bool any = false;
    // Empties the non-blocking socket, so several waiting signals give one requested().
    while (::read(g_pipe[1], bytes, sizeof bytes) > 0)
        any = true;
    if (any)
        emit requested();
}
