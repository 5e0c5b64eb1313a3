// Installs the crash handler and then crashes on purpose.
#include "platform/crashhandler.h"

#include <csignal>

int main()
{
    CrashHandler::install();
    volatile int *nowhere = nullptr;
    *nowhere = 1;
    return 0;
}
