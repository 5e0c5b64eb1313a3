/*
 * Writes a short text report when the process gets a fatal signal, then lets that signal end it.
 * install() has to run first, in normal context, because it prepares what the handler can't obtain
 * by itself: the UTC offset, an already loaded unwinder and an alternate stack. From then on
 * onFatalSignal() looks for a tracer, calls writeMiniDump(), which builds its text in fixed-size
 * buffers and writes it with plain system calls, and raises the signal again.
 */
#include "platform/crashhandler.h"

#include <cstdlib>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

// Only async-signal-safe calls below the install function: no malloc, no
// stdio, no localtime (it takes locks). The local-time offset is captured at
// install and the date is computed by hand.
namespace {

const int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
long g_utcOffsetSeconds = 0;
char g_altStack[64 * 1024];

// Builds text in place without allocating. What doesn't fit is dropped silently; one byte is kept
// back so that data stays null-terminated.
struct Buffer {
    char data[512];
    int length = 0;

    void append(const char *text)
    {
        while (*text && length < int(sizeof data) - 1)
            data[length++] = *text++;
        data[length] = '\0';
    }
    void appendNumber(unsigned long long value, int minDigits = 1)
    {
        // Digits are produced lowest first and copied out in reverse: 7 with minDigits 2 is stored
        // as '7', '0' and appended as "07". 24 places are enough for the 20 digits of the largest
        // 64-bit value.
        char digits[24];
        int count = 0;
        do {
            digits[count++] = char('0' + value % 10);
            value /= 10;
        } while (value);
        while (count < minDigits)
            digits[count++] = '0';
        while (count && length < int(sizeof data) - 1)
            data[length++] = digits[--count];
        data[length] = '\0';
    }
    void appendHex(unsigned long long value)
    {
        append("0x");
        char digits[16];
        int count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value & 15];
            value >>= 4;
        } while (value);
        while (count && length < int(sizeof data) - 1)
            data[length++] = digits[--count];
        data[length] = '\0';
    }
};

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(long days, int &year, int &month, int &day)
{
    // Shifts the origin to 0000-03-01, so a leap day is the last day of its year. Day 0 becomes
    // 719468: era 4, day 135080 of the era, year 369, day 306, month index 10. That gives
    // 1970-01-01, with the year raised by one because January and February belong to the next
    // civil year.
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long dayOfEra = days - era * 146097;
    const long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long monthIndex = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// Scans the process status by hand for the tracer's pid. If the file can't be read or lacks the
// key, the answer is no and a report is still written.
bool debuggerAttached()
{
    const int fd = open("/proc/self/status", O_RDONLY);
    if (fd < 0)
        return false;
    char text[4096];
    const ssize_t size = read(fd, text, sizeof text - 1);
    close(fd);
    if (size <= 0)
        return false;
    text[size] = '\0';
    const char key[] = "TracerPid:";
    for (ssize_t i = 0; i + ssize_t(sizeof key) - 1 < size; ++i) {
        bool match = true;
        for (size_t k = 0; k < sizeof key - 1 && match; ++k)
            match = text[i + ssize_t(k)] == key[k];
        if (!match)
            continue;
        const char *p = text + i + sizeof key - 1;
        while (*p == ' ' || *p == '\t')
            ++p;
        // A nonzero pid has no leading zero, so the first digit decides.
        return *p != '0';
    }
    return false;
}

// The signal stays blocked while its handler runs, so the raise() at the end takes effect on
// return.
void onFatalSignal(int signal, siginfo_t *info, void *)
{
    if (!debuggerAttached())
        CrashHandler::writeMiniDump(signal, info);
    // SA_RESETHAND restored the default action: dying again keeps the status.
    raise(signal);
}

} // namespace

namespace CrashHandler {

void install()
{
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    g_utcOffsetSeconds = local.tm_gmtoff;

    // The first backtrace() loads libgcc, which must not happen in the handler.
    void *frames[1];
    backtrace(frames, 1);

    stack_t stack {};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    // SA_ONSTACK moves the handler to the alternate stack; after a stack overflow there is no room
    // left on the normal one.
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals)
        sigaction(signal, &action, nullptr);
}

int writeMiniDump(int signal, const siginfo_t *info)
{
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const long local = long(now.tv_sec) + g_utcOffsetSeconds;
    long days = local / 86400;
    long secondsOfDay = local % 86400;
    // Division rounds toward zero, so a time before 1970 leaves a negative rest: local -1 becomes
    // day -1, second 86399.
    if (secondsOfDay < 0) {
        secondsOfDay += 86400;
        --days;
    }
    int year = 0, month = 0, day = 0;
    civilFromDays(days, year, month, day);

    Buffer name;
    name.append("video-capture-v3.2.9-");
    name.appendNumber(unsigned(year), 4);
    name.appendNumber(unsigned(month), 2);
    name.appendNumber(unsigned(day), 2);
    name.append("-");
    name.appendNumber(unsigned(secondsOfDay / 3600), 2);
    name.appendNumber(unsigned(secondsOfDay / 60 % 60), 2);
    name.appendNumber(unsigned(secondsOfDay % 60), 2);
    name.append("-");
    name.appendNumber(unsigned(getpid()));
    name.append("-");
    name.appendNumber(unsigned(syscall(SYS_gettid)));
    name.append(".dmp");

    const int fd = open(name.data, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return 1;
    Buffer header;
    header.append("signal ");
    header.appendNumber(unsigned(signal));
    header.append("\nfault address ");
    header.appendHex(info ? reinterpret_cast<unsigned long long>(info->si_addr) : 0);
    header.append("\nbacktrace:\n");
    ssize_t ignored = write(fd, header.data, size_t(header.length));
    (void)ignored;
    // backtrace_symbols_fd writes straight to the descriptor, while backtrace_symbols would call
    // malloc. Frames beyond 64 are left out.
    void *frames[64];
    const int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, fd);
    close(fd);
    return 1;
}

} // namespace CrashHandler
