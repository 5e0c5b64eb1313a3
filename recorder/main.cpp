#include "engine/commandline.h"
#include "engine/qglobal.h"
#include "engine/selfcheck.h"
#include "engine/settings.h"
#include "platform/crashhandler.h"
#include "platform/endrequest.h"
#include "platform/pluginfolders.h"
#include "platform/singleinstance.h"
#include "uilanguage.h"
#include "windows/audiofilter.h"
#include "windows/mainwindow.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{

// The exit code when the command line is all this process has to do, else -1.
int runCommandLine(const CommandLine &commandLine, const SingleInstance &instance)
{
    if (!commandLine.errorText().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(commandLine.errorText()));
        return 2;
    }
    if (commandLine.helpRequested()) {
        std::fprintf(stdout, "%s", qPrintable(commandLine.helpText()));
        return 0;
    }
    const std::optional<HotkeyAction> action = commandLine.action();
    if (!action)
        return -1;
    if (instance.askRunningInstance(*action))
        return 0;
    // A start key pressed before the recorder runs starts it; stopping or
    // pausing a recorder that does not run has nothing to act on.
    if (*action == HotkeyAction::Start)
        return -1;
    std::fprintf(
        stderr, "%s\n",
        qPrintable(QCoreApplication::translate("Mirelcap", "Tavrix录屏软件没有在运行，无法执行 %1")
                       .arg(CommandLine::optionOf(*action))));
    return 1;
}

// Answers a command line that asks for no window (help, a wrong option, a
// key for the running recorder) without opening the display, so it works
// in a terminal with none. -1 when the recorder is to run.
int answerWithoutWindow(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QGlobal::init();
    Settings::open(QGlobal::configPath());
    UiLanguage::install(QStringLiteral("mirelcap"),
                        Settings::stringValue(SettingsKey::kGeneral, SettingsKey::kLanguage, {}));
    const int exitCode = runCommandLine(CommandLine(QCoreApplication::arguments()),
                                        SingleInstance(QStringLiteral("Mirelcap2")));
    Settings::close();
    return exitCode;
}

} // namespace

int main(int argc, char *argv[])
{
    CrashHandler::install();
    // Every window is painted by the raster engine; loading the OpenGL
    // driver (a software rasteriser on most desktops without 3D drivers)
    // would add some 50 MB and a slower start for nothing.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    // The windows, key grabs and window search speak X11; on a Wayland
    // desktop they go through its X server (the screen itself comes from the
    // desktop's portal).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    PluginFolders::useCarriedFirst();
    // The check needs no display: it runs before any window could open.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--check") == 0) {
            QCoreApplication checking(argc, argv);
            return SelfCheck::run();
        }
    if (argc > 1 && std::strcmp(argv[1], "runas") != 0)
        if (const int exitCode = answerWithoutWindow(argc, argv); exitCode >= 0)
            return exitCode;
    auto app = std::make_unique<QApplication>(argc, argv);
    PluginFolders::keepFromChildren();
    QGlobal::init();
    Settings::open(QGlobal::configPath());
    UiLanguage::install(QStringLiteral("mirelcap"),
                        Settings::stringValue(SettingsKey::kGeneral, SettingsKey::kLanguage, {}));

    if (argc > 1 && isElevatedRelaunch()) {
        registerAudioFilter(false);
        Settings::setValue(SettingsKey::kStart, SettingsKey::kFirst, false);
        Settings::close();
        return 0;
    }

    const CommandLine commandLine(QCoreApplication::arguments());
    SingleInstance instance(QStringLiteral("Mirelcap2"));
    if (!instance.tryToRun()) {
        Settings::close();
        return 0;
    }

    auto window = std::make_unique<MainWindow>();
    EndRequest endRequest;
    QObject::connect(&endRequest, &EndRequest::requested, window.get(), &MainWindow::endOnRequest);
    QObject::connect(&instance, &SingleInstance::raiseRequested, window.get(), [&window] {
        window->raise();
        window->activateWindow();
    });
    window->show();
    if (commandLine.action() == HotkeyAction::Start)
        QTimer::singleShot(0, window.get(),
                           [&window] { window->runHotkeyAction(HotkeyAction::Start); });
    QObject::connect(&instance, &SingleInstance::actionRequested, window.get(),
                     &MainWindow::runHotkeyAction);
    const int exitCode = app->exec();
    Settings::close();
    return exitCode;
}
