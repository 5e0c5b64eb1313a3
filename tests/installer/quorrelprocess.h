#pragma once

// The built installer run as a child process in the tests: waiting for it,
// its windows on the X server and clicks on them, and the sound server's
// capture source it asks for.
#include "support/processes.h"
#include "testfiles.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

// Waits for the child to end by itself, answering the service meanwhile.
inline bool endsByItself(QProcess &process, int timeoutMs = 180000)
{
    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning && clock.elapsed() < timeoutMs)
        QTest::qWait(50);
    return process.state() == QProcess::NotRunning;
}

inline QStringList xdotool(const QStringList &arguments)
{
    return toolOutput(QStringLiteral("xdotool"), arguments).split('\n', Qt::SkipEmptyParts);
}

inline QStringList windowsOf(const QProcess &process)
{
    return xdotoolSearch({"--onlyvisible", "--pid", QString::number(process.processId())})
        .split('\n', Qt::SkipEmptyParts);
}

inline void clickAt(const QString &window, int x, int y)
{
    xdotool(
        {"mousemove", "--window", window, QString::number(x), QString::number(y), "click", "1"});
}

// Clicks a spot of the child's first window every half second until done()
// holds or the time is up.
template <typename Done>
inline bool clickUntil(const QProcess &process, int x, int y, Done done, int timeoutMs = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) {
        const QStringList windows = windowsOf(process);
        if (!windows.isEmpty())
            clickAt(windows.first(), x, y);
        QTest::qWait(500);
    }
    return done();
}

inline QStringList soundServerList(const QString &what)
{
    return toolOutput(QStringLiteral("pactl"), {"list", "short", what})
        .split('\n', Qt::SkipEmptyParts);
}

inline bool hasCaptureSource()
{
    return !soundServerList(QStringLiteral("sources"))
                .filter(QStringLiteral("\tvirtual-audio-capturer\t"))
                .isEmpty();
}

// The source the installer loaded, and only it: the test server's microphone
// is a remapped source as well.
inline void unloadCaptureSource()
{
    const QStringList modules = soundServerList(QStringLiteral("modules"))
                                    .filter(QStringLiteral("source_name=virtual-audio-capturer"));
    for (const QString &module : modules)
        QProcess::execute(QStringLiteral("pactl"), {"unload-module", module.section('\t', 0, 0)});
}

// Starts the installed uninstaller of dir and presses "卸载软件" until its
// removal has begun (or the log it works from is gone); false when it did
// not start.
inline bool startRemoval(QProcess &uninstaller, const QString &dir)
{
    uninstaller.start(dir + QStringLiteral("/unin.exe"), QStringList());
    if (!uninstaller.waitForStarted(20000))
        return false;
    return clickUntil(uninstaller, 300, 325, [dir] {
        const QString log = dir + QStringLiteral("/install.log");
        return !QFileInfo::exists(log) || fileText(log).contains(QStringLiteral("\nremoved\t"));
    });
}
