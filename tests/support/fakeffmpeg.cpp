// A stand-in for ffmpeg in tests of the process runner: prints a banner
// block, then progress reports ended by carriage returns, and quits on "q".
//   --ignore-q        keep running when "q" arrives
//   --ignore-term     ignore SIGTERM as well
//   --three-lines     write three whole lines in one block, then wait for "q"
//   --exit-after MS   end on its own after MS milliseconds
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

void writeAll(const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (written <= 0)
            return;
        done += size_t(written);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    bool ignoreQ = false;
    bool threeLines = false;
    long exitAfter_ms = -1;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--ignore-q"))
            ignoreQ = true;
        else if (!std::strcmp(argv[i], "--ignore-term"))
            std::signal(SIGTERM, SIG_IGN);
        else if (!std::strcmp(argv[i], "--three-lines"))
            threeLines = true;
        else if (!std::strcmp(argv[i], "--exit-after") && i + 1 < argc)
            exitAfter_ms = std::atol(argv[++i]);
    }

    if (threeLines) {
        writeAll("one\ntwo\nthree\n");
    } else {
        writeAll("ffmpeg version 5.1-fake Copyright (c) 2000-2022\n"
                 "  libavutil      57. 28.100 / 57. 28.100\n"
                 "  libpostproc    56.  6.100 / 56.  6.100\n"
                 "Input #0, x11grab, from ':0':\n");
    }

    const auto started = std::chrono::steady_clock::now();
    int frame = 0;
    bool stdinOpen = true;
    for (;;) {
        pollfd input{stdinOpen ? STDIN_FILENO : -1, POLLIN, 0};
        if (poll(&input, 1, 100) > 0) {
            char byte = 0;
            const ssize_t got = read(STDIN_FILENO, &byte, 1);
            if (got == 1 && byte == 'q' && !ignoreQ) {
                writeAll("\nExiting normally, received signal 2.\n");
                return 0;
            }
            stdinOpen = got > 0;
        }
        const long elapsed_ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - started)
                                         .count());
        if (exitAfter_ms >= 0 && elapsed_ms >= exitAfter_ms)
            return 0;
        if (!threeLines) {
            char progress[128];
            ++frame;
            std::snprintf(progress, sizeof progress,
                          "frame=%5d fps= 30 q=-1.0 size=%8dkB time=00:00:%02ld.%02ld "
                          "bitrate= 1.0kbits/s\r",
                          frame, frame * 4, elapsed_ms / 1000 % 60, elapsed_ms / 10 % 100);
            writeAll(progress);
        }
    }
}
