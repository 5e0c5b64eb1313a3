// Holds one FFmpegProcess run of the program given as its argument and
// prints "running", so a test can kill this host and watch the child.
#include "engine/ffmpegprocess.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    FFmpegProcess run;
    if (run.start({QString::fromLocal8Bit(argv[1]), {}}) != 0)
        return 1;
    std::puts("running");
    std::fflush(stdout);
    return app.exec();
}
