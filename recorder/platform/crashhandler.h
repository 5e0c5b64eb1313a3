#pragma once

#include <csignal>

// Writes a crash report named
// "video-capture-v3.2.9-<yyyyMMdd>-<hhmmss>-<pid>-<tid>.dmp" into the current
// directory when the process dies of SIGSEGV, SIGBUS, SIGILL, SIGFPE or SIGABRT.
// Nothing is written while a debugger is attached.
namespace CrashHandler {

void install();

// Writes one report for the given signal; always returns 1. Async-signal-safe.
int writeMiniDump(int signal, const siginfo_t *info);

} // namespace CrashHandler
