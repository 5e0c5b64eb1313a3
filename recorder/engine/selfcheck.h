#pragma once

#include <QStringList>

// The recorder's "--check": loads every library and plugin the recorder
// uses and asks its ffmpeg for every codec, format, device and filter its
// commands name, without a display. The installer runs it before it says
// that the recorder is installed.
class SelfCheck
{
public:
    // What is missing, one entry each; empty when the recorder can run.
    static QStringList missing();
    // "--check"'s one line and exit code: 0, or 1 naming what is missing.
    static int run();
};
