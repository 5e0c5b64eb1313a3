// Extracts the installer's payload the way the installer does and prints how
// long it took; run.sh sets it against a plain unzip of the same archive.
//
//   installbench PAYLOAD_ZIP TARGET_DIR
#include "core/buildsettings.h"
#include "core/unzip.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: installbench PAYLOAD_ZIP TARGET_DIR\n");
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    const bool good =
        UnzipToFolder(arguments.at(1), arguments.at(2), ArchivePassword(), [](int) {});
    std::printf("extract_s %.3f %s\n", timer.nsecsElapsed() / 1e9, good ? "good" : "FAILED");
    return good ? 0 : 1;
}
